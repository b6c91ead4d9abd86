#include "Backend/HttpStatus.h"

#include <QStringDecoder>

namespace tx {

bool isSuccess(int status) { return status >= 200 && status <= 299; }

QString bodyMessage(const QByteArray& body) {
    if (body.isEmpty()) return QStringLiteral("<empty body>");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) return QStringLiteral("<empty body>");
    return text;
}

}  // namespace tx
