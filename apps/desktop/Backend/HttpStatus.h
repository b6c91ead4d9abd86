#pragma once

#include <QByteArray>
#include <QString>

namespace tx {

// 200 to 299 inclusive.
bool isSuccess(int status);
// The body as a message: its UTF-8 text, or "<empty body>" when it is empty
// or not valid UTF-8.
QString bodyMessage(const QByteArray& body);

}  // namespace tx
