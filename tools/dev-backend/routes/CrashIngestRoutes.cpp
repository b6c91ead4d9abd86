/*
 * Receives crash envelopes over HTTP, splits them into a header and items, and appends them to the
 * backend's state. The request's key is checked before the body is parsed. Parsing yields either
 * the whole envelope or a reason for the refusal, so one bad item keeps the entire envelope from
 * being stored.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

namespace tx::dev {
namespace {

// An envelope: a header line, then per item a header line with "type" and
// "length" and that many bytes of JSON payload, each followed by a newline.
std::optional<QJsonObject> readEnvelope(const QByteArray& body, QString* reason) {
    qsizetype at = body.indexOf('\n');
    QJsonParseError error{};
    const QJsonDocument header = QJsonDocument::fromJson(body.left(at), &error);
    // A body without a newline is refused even if it is a valid JSON object, because the header
    // line must be terminated.
    if (at < 0 || !header.isObject()) return (*reason = QStringLiteral("no envelope header"), std::nullopt);
    QJsonArray items;
    ++at;
    while (at < body.size()) {
        const qsizetype end = body.indexOf('\n', at);
        const QJsonObject itemHeader = QJsonDocument::fromJson(body.mid(at, end < 0 ? -1 : end - at)).object();
        // A missing or non-numeric length becomes -1 and is caught by the check below.
        const qint64 length = itemHeader.value(QStringLiteral("length")).toInteger(-1);
        if (end < 0 || !itemHeader.value(QStringLiteral("type")).isString() || length < 0 || end + 1 + length > body.size())
            return (*reason = QStringLiteral("bad item header"), std::nullopt);
        // The payload is cut out by its length, so it may contain newlines itself. If the item
        // header's newline is at index 40 and the length is 10, the payload is bytes 41 to 50 and
        // reading goes on at 51.
        const QJsonDocument payload = QJsonDocument::fromJson(body.mid(end + 1, length), &error);
        if (!payload.isObject()) return (*reason = QStringLiteral("item payload is not a JSON object"), std::nullopt);
        items.append(QJsonObject{{QStringLiteral("type"), itemHeader.value(QStringLiteral("type"))},
                                 {QStringLiteral("payload"), payload.object()}});
        at = end + 1 + length;
        // The newline after a payload may be missing, but no more than one is skipped: a further
        // blank line is read as an item header and refused.
        if (at < body.size() && body.at(at) == '\n') ++at;
    }
    if (items.isEmpty()) return (*reason = QStringLiteral("no items"), std::nullopt);
    return QJsonObject{{QStringLiteral("header"), header.object()}, {QStringLiteral("items"), items}};
}

}  // namespace

// A local stand-in of the crash-reporting service's envelope ingest: checks
// the project's key and the envelope's form, and keeps what it received.
void DevBackend::addCrashIngestRoutes() {
    addRoute(
        QStringLiteral("/api/<arg>/envelope/"), Method::Post,
        [this](const QString& project, const QHttpServerRequest& request) {
            const QString auth = QString::fromUtf8(request.value("X-Sentry-Auth"));
            if (!auth.startsWith(QStringLiteral("Sentry ")) ||
                !auth.contains(QStringLiteral("sentry_key=") + m_options.crashIngestKey))
                return refusal(Status::Unauthorized, QStringLiteral("unauthorized"), QStringLiteral("Unknown project key."));
            QString reason;
            auto envelope = readEnvelope(request.body(), &reason);
            if (!envelope) return refusal(Status::BadRequest, QStringLiteral("invalid_envelope"), reason);
            // The project from the path joins "header" and "items" at the top level of the stored
            // object.
            envelope->insert(QStringLiteral("project"), project);
            m_state.crashEnvelopes.append(*envelope);
            return json(
                {{QStringLiteral("id"), envelope->value(QStringLiteral("header")).toObject().value(QStringLiteral("event_id"))}});
        },
        Access::Public);
}

}  // namespace tx::dev
