#pragma once

#include <QByteArray>
#include <QString>

namespace tx {

// 200 to 299 inclusive.
bool isSuccess(int status);
// The longest start of a body kept as a message.
inline constexpr qsizetype kMaxBodyMessageBytes = 4 * 1024;

// The body as a message: its UTF-8 text, or "<empty body>" when it is empty
// or not valid UTF-8. A body longer than kMaxBodyMessageBytes keeps its start
// (whole characters) followed by "…".
QString bodyMessage(const QByteArray& body);

}  // namespace tx
