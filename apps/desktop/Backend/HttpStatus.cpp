/*
 * Classifies a status code and turns an answer body into bounded message text.
 */
#include "Backend/HttpStatus.h"

#include <QStringDecoder>

#include <algorithm>

namespace tx {

bool isSuccess(int status) { return status >= 200 && status <= 299; }

QString bodyMessage(const QByteArray& body) {
    if (body.isEmpty()) return QStringLiteral("<empty body>");
    // If "€" fills bytes 4095 to 4097, body[4096] is a continuation byte, so kept drops from 4096
    // to 4095 and the whole character goes.
    qsizetype kept = std::min(body.size(), kMaxBodyMessageBytes);
    const bool cut = kept < body.size();
    // Back off to the start of a character: continuation bytes are 10xxxxxx.
    if (cut)
        while (kept > 0 && (static_cast<unsigned char>(body[kept]) & 0xC0) == 0x80) --kept;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(body).first(kept));
    if (decoder.hasError()) return QStringLiteral("<empty body>");
    if (cut) text.append(u'…');
    return text;
}

}  // namespace tx
