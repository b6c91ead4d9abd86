/*
 * Serves a JSON API on the loopback address from state loaded out of a seed, and can keep that
 * state in a file between runs. A request to a route made with addRoute() passes through answer(),
 * which journals it, looks for a planned fault, runs the handler with the caller's own state
 * swapped into m_state, saves, and then replies now, later or not at all. Handlers can therefore
 * work on m_state without knowing whose it is. Stored parts have to be added before useStateFile()
 * reads the file.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

#include <QHttpServerRouterRule>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tx::dev {

// Construction goes on without a readable seed: the reason stays in m_loadError, and start() then
// refuses to listen.
DevBackend::DevBackend(DevBackendOptions options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    const QString path = m_options.seedPath.isEmpty() ? QStringLiteral(":/dev-backend/seed.json") : m_options.seedPath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("cannot read seed %1").arg(path);
    } else if (auto state = DevBackendState::fromSeed(file.readAll(), &m_loadError)) {
        m_state = std::move(*state);
        // The accounts must not stay inside m_state: answer() swaps m_state with one of them,
        // which would carry away the very list that holds it.
        m_accounts = std::exchange(m_state.accounts, {});
        setSeededFaults();
    }
    addStoredPart(QStringLiteral("backend"),
                  {.save = [this] { return storedBackend(); },
                   .restore = [this](const QJsonObject& stored, QString* reason) { return restoreBackend(stored, reason); }});
    const QString token = m_options.bearerToken;
    // With no token configured this accepts nothing, not even an empty one, and only the tokens of
    // seeded accounts remain valid.
    setTokenVerifier([token](const QString& candidate) { return !token.isEmpty() && candidate == token; });
    addRoutes();
}

DevBackend::~DevBackend() = default;

// Port 0 lets the system pick one. The port in use is returned and also goes into baseUrl(); 0
// means that the backend does not listen.
quint16 DevBackend::start(quint16 port) {
    if (!m_loadError.isEmpty()) return 0;
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    return m_port;
}

QUrl DevBackend::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

// A second part with the same key replaces the first. A part added after useStateFile() misses the
// restore, and its current state goes into the next save.
void DevBackend::addStoredPart(const QString& key, StoredPart part) { m_storedParts.insert(key, std::move(part)); }

QJsonObject DevBackend::storedBackend() const {
    QJsonArray accounts;
    for (const DevBackendState& account : m_accounts) accounts.append(account.toStored());
    QJsonObject stored = m_state.toStored();
    stored.insert(QStringLiteral("accounts"), accounts);
    return stored;
}

// Accounts are matched by position, so the seed has to list them in the order they were saved. A
// file with two accounts is refused for a seed with three.
bool DevBackend::restoreBackend(const QJsonObject& stored, QString* reason) {
    const QJsonArray accounts = stored.value(QStringLiteral("accounts")).toArray();
    if (accounts.size() != qsizetype(m_accounts.size())) {
        if (reason) *reason = QStringLiteral("its accounts are not the seed's");
        return false;
    }
    for (qsizetype i = 0; i < accounts.size(); ++i)
        if (!m_accounts[size_t(i)].restoreStored(accounts.at(i).toObject(), reason)) return false;
    return m_state.restoreStored(stored, reason);
}

// Returns an empty string on success, otherwise a text for the user. With `fresh`, an existing
// file is not read and the current state replaces it.
QString DevBackend::useStateFile(const QString& path, bool fresh) {
    QFile file(path);
    if (!fresh && file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read state file %1").arg(path);
        QJsonParseError error{};
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll(), &error).object();
        if (error.error != QJsonParseError::NoError)
            return QStringLiteral("state file %1 is not JSON: %2 (start with --fresh to replace it)").arg(path, error.errorString());
        for (auto it = m_storedParts.cbegin(); it != m_storedParts.cend(); ++it) {
            QString reason;
            // A part the file does not mention keeps the state it has.
            if (stored.contains(it.key()) && !it->restore(stored.value(it.key()).toObject(), &reason))
                return QStringLiteral("state file %1: %2 (start with --fresh to replace it)").arg(path, reason);
        }
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("cannot make the folder of %1").arg(path);
    // Set only after every part was restored: until then saveState() does nothing, so a file that
    // was refused is not overwritten.
    m_statePath = path;
    saveState();
    return {};
}

void DevBackend::saveState() {
    // Without a state file the backend lives in memory alone.
    if (m_statePath.isEmpty()) return;
    QJsonObject stored;
    for (auto it = m_storedParts.cbegin(); it != m_storedParts.cend(); ++it) stored.insert(it.key(), it->save());
    // Written beside and renamed over: a crash mid-write leaves the previous file whole.
    QSaveFile file(m_statePath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(stored).toJson(QJsonDocument::Indented));
        if (file.commit()) return;
    }
    // A failed write only warns; the request that led to it is still answered.
    qWarning("dev-backend: cannot write state file %s: %s", qPrintable(m_statePath), qPrintable(file.errorString()));
}

void DevBackend::setTokenVerifier(std::function<bool(const QString&)> verifier) {
    // Every seeded account's token is valid as well.
    m_verifyToken = [this, verifier = std::move(verifier)](const QString& token) {
        return verifier(token) || account(token) != nullptr;
    };
}

// The function names the user a token belongs to; accountOf() asks it when the token is not an
// account's own.
void DevBackend::setTokenUser(std::function<std::optional<QString>(const QString&)> userOf) { m_userOfToken = std::move(userOf); }

DevBackendState* DevBackend::findAccount(const std::function<bool(const DevBackendState&)>& matches) {
    const auto it = std::find_if(m_accounts.begin(), m_accounts.end(), matches);
    return it == m_accounts.end() ? nullptr : &*it;
}

DevBackendState* DevBackend::account(const QString& token) {
    // Without this check an empty token would match an account that has none.
    if (token.isEmpty()) return nullptr;
    return findAccount([&](const DevBackendState& a) { return a.accountToken == token; });
}

// Finds the account a request acts for: first by its own token, then by the user the token belongs
// to. Null means that the request works on the main state, not that it is refused; isAuthorized()
// decides that separately. The pointer leads into m_accounts.
DevBackendState* DevBackend::accountOf(const QHttpServerRequest& request) {
    const QByteArray header = request.value("Authorization");
    if (!header.startsWith("Bearer ")) return nullptr;
    // "Bearer " is 7 characters long, with its space.
    const QString token = QString::fromUtf8(header.mid(7));
    if (DevBackendState* byToken = account(token)) return byToken;
    const std::optional<QString> user = m_userOfToken ? m_userOfToken(token) : std::nullopt;
    if (!user) return nullptr;
    // An account without a user must not match a token whose user is empty.
    return findAccount([&](const DevBackendState& a) { return !a.accountUser.isEmpty() && a.accountUser == *user; });
}

bool DevBackend::isAuthorized(const QHttpServerRequest& request) const {
    const QByteArray header = request.value("Authorization");
    if (!header.startsWith("Bearer ")) return false;
    return m_verifyToken(QString::fromUtf8(header.mid(7)));
}

namespace {

// The names are upper case because they become part of the fault keys, and setFault() upper-cases
// its method to match.
QString methodName(const QHttpServerRequest& request) {
    switch (request.method()) {
        case Method::Get: return QStringLiteral("GET");
        case Method::Post: return QStringLiteral("POST");
        case Method::Put: return QStringLiteral("PUT");
        case Method::Delete: return QStringLiteral("DELETE");
        case Method::Patch: return QStringLiteral("PATCH");
        default: return QStringLiteral("OTHER");
    }
}

// Matches a rule against the path as sent, so that an encoded "/" in an
// identifier stays inside its segment (the server's own rule matches the
// decoded path); the handlers get the segments decoded.
class EncodedPathRule : public QHttpServerRouterRule {
public:
    EncodedPathRule(const QString& pattern, QHttpServerRequest::Methods methods, RouterHandler handler)
        : QHttpServerRouterRule(pattern, methods, std::move(handler)), m_methods(methods), m_path(pathPattern(pattern)) {}

protected:
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch* match) const override {
        if (!m_methods.testFlag(request.method())) return false;
        *match = m_path.match(request.url().path(QUrl::FullyEncoded));
        // The captured groups become the handler's arguments, still encoded.
        return match->hasMatch();
    }

private:
    // Turns a rule into an anchored expression. The rule "/x/<arg>" accepts "/x/a%2Fb" with the
    // argument "a%2Fb", but not "/x/" or "/x/a/b", since an argument needs at least one character
    // and no plain slash. The fixed pieces are escaped, so a dot in a rule matches just a dot.
    static QRegularExpression pathPattern(const QString& rule) {
        QStringList parts = rule.split(QStringLiteral("<arg>"));
        for (QString& part : parts) part = QRegularExpression::escape(part);
        return QRegularExpression(u'^' + parts.join(QStringLiteral("([^/]+)")) + u'$');
    }

    QHttpServerRequest::Methods m_methods;
    QRegularExpression m_path;
};

// Decodes once: "a%2Fb" becomes "a/b", and "%2520" becomes "%20".
QString decoded(const QString& segment) { return QUrl::fromPercentEncoding(segment.toUtf8()); }

}  // namespace

// The three overloads differ in how many path arguments they pass on. Each wraps the handler in a
// callback that answer() may leave uncalled, and hands over the rule as written, because faults
// are looked up by it.
void DevBackend::addRoute(const QString& rule, Methods methods, Handler handler, Access access) {
    m_server.route(
        rule, methods,
        [this, rule, access, handler = std::move(handler)](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            answer(
                rule, request, access, [&] { return handler(request); }, std::move(responder));
        });
}

void DevBackend::addRoute(const QString& rule, Methods methods, ArgHandler handler, Access access) {
    m_server.route<EncodedPathRule>(rule, methods,
                                    [this, rule, access, handler = std::move(handler)](
                                        const QString& arg, const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                                        answer(
                                            rule, request, access, [&] { return handler(decoded(arg), request); },
                                            std::move(responder));
                                    });
}

void DevBackend::addRoute(const QString& rule, Methods methods, ArgsHandler handler, Access access) {
    m_server.route<EncodedPathRule>(
        rule, methods,
        [this, rule, access, handler = std::move(handler)](const QString& arg, const QString& arg2,
                                                           const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            answer(
                rule, request, access, [&] { return handler(decoded(arg), decoded(arg2), request); }, std::move(responder));
        });
}

void DevBackend::answer(const QString& rule, const QHttpServerRequest& request, Access access,
                        const std::function<QHttpServerResponse()>& make, QHttpServerResponder&& responder) {
    // Journaled first, so requests that are refused, faulted or left hanging appear as well.
    m_journal.append(methodName(request) + u' ' + request.url().path(QUrl::FullyEncoded));
    DevBackendState* account = accountOf(request);
    // The account's own fault goes first, and the shared one is looked up only without it. A
    // request takes at most one, so the other keeps its count.
    std::optional<RouteFault> fault =
        account ? takeFault(faultKey(methodName(request), rule, account->accountToken)) : std::nullopt;
    if (!fault) fault = takeFault(faultKey(methodName(request), rule, {}));
    const auto answerAsAccount = [&] {
        if (!account) return make();
        // A swap instead of a copy makes the handler's changes land in the account. Meanwhile the
        // account's slot holds the main state, and the guard puts both back however the handler
        // leaves.
        std::swap(m_state, *account);
        auto swapBack = qScopeGuard([&] { std::swap(m_state, *account); });
        return make();
    };
    // A fault with a status replaces the token check and the handler. A fault that only delays or
    // hangs lets both run now, so a booking or other change takes effect even if the client never
    // hears of it.
    auto response = std::make_shared<QHttpServerResponse>(
        fault && fault->status ? QHttpServerResponse("application/json", fault->body, static_cast<Status>(*fault->status))
        : access == Access::Bearer && !isAuthorized(request) ? unauthorized()
                                                             : answerAsAccount());
    // Has to follow the swap back, or the main state and the account's would be stored in each
    // other's place. It precedes the reply, so a client that has its answer finds the state
    // already saved or the failure logged.
    saveState();
    if (!fault || (!fault->hang && fault->delay.count() <= 0)) {
        response->write(std::move(responder));
        return;
    }
    // The responder can only be moved, and it must outlive this call; shared ownership lets the
    // list or the timer's callback hold it.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    if (fault->hang) {
        // Stays open without an answer until clearFaults() drops it or the backend goes.
        m_held.push_back(std::move(held));
        return;
    }
    // The client may give up first: answer only a socket that still exists.
    QTimer::singleShot(fault->delay, this, [held, response, socket = QPointer<QTcpSocket>(held->socket())] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) response->write(std::move(*held));
    });
}

// `rule` is the pattern as registered, with its "<arg>", not the path of one request. A new fault
// for the same method, rule and account replaces the old one, and an empty token makes it apply to
// everyone.
void DevBackend::setFault(const QString& method, const QString& rule, RouteFault fault, const QString& accountToken) {
    m_faults.insert(faultKey(method.toUpper(), rule, accountToken), std::move(fault));
}

// One account's faults are kept apart from everyone's by its token.
QString DevBackend::faultKey(const QString& method, const QString& rule, const QString& accountToken) {
    // A shared fault on the health check has the key "GET /healthz"; for one account, its token
    // and a tab come before that.
    const QString key = method + u' ' + rule;
    return accountToken.isEmpty() ? key : accountToken + u'\t' + key;
}

// Goes back to the seeded faults with their full counts, rather than to none, and lets go of the
// requests left hanging.
void DevBackend::clearFaults() {
    m_faults.clear();
    m_held.clear();
    setSeededFaults();
}

// Reads m_accounts, so the constructor calls it after they are filled.
void DevBackend::setSeededFaults() {
    for (const DevBackendState& account : m_accounts) {
        for (const QJsonValue& value : account.accountFaults) {
            const QJsonObject fault = value.toObject();
            setFault(fault.value(QStringLiteral("method")).toString(), fault.value(QStringLiteral("rule")).toString(),
                     RouteFault::fromJson(fault), account.accountToken);
        }
    }
}

RouteFault RouteFault::fromJson(const QJsonObject& object) {
    RouteFault fault;
    // Status and times are taken only from JSON numbers and otherwise keep their defaults, so that
    // "no status" stays distinct from 0. A missing body becomes an empty object, and a missing
    // delay is 0 ms.
    if (object.value(QStringLiteral("status")).isDouble()) fault.status = object.value(QStringLiteral("status")).toInt();
    fault.body = QJsonDocument(object.value(QStringLiteral("body")).toObject()).toJson(QJsonDocument::Compact);
    fault.delay = std::chrono::milliseconds(object.value(QStringLiteral("delay_ms")).toInteger());
    fault.hang = object.value(QStringLiteral("hang")).toBool();
    if (object.value(QStringLiteral("times")).isDouble()) fault.times = object.value(QStringLiteral("times")).toInt();
    return fault;
}

std::optional<RouteFault> DevBackend::takeFault(const QString& key) {
    const auto it = m_faults.find(key);
    if (it == m_faults.end()) return std::nullopt;
    RouteFault fault = *it;
    // The copy above is returned even when this use is the last. With times at 2, the first call
    // leaves 1 and the second erases the fault; 0 still applies once. A fault without a count
    // stays until it is replaced or cleared.
    if (it->times && --*it->times <= 0) m_faults.erase(it);
    return fault;
}

void DevBackend::addRoutes() {
    addRoute(
        QStringLiteral("/healthz"), Method::Get,
        [this](const QHttpServerRequest&) {
            // Public access skips the token check but not the account lookup, so a request with an
            // account's token gets that account's version.
            return json({{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("version"), m_state.version}});
        },
        Access::Public);
    addCallRoutes();
    addPreFlightRoutes();
    addSeatRoutes();
    addScriptRoutes();
    addAppointmentRoutes();
    addOrganizationRoutes();
    addCalcomRoutes();
    addCrashIngestRoutes();
    addControlRoutes();

    // Unknown paths do not pass through answer(), so no fault can apply to them, but the journal
    // still shows that a client asked.
    m_server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        m_journal.append(methodName(request) + u' ' + request.url().path());
        responder.write(QJsonDocument(QJsonObject{{QStringLiteral("code"), QStringLiteral("not_found")},
                                                  {QStringLiteral("detail"), QStringLiteral("No such endpoint.")}}),
                        QHttpServerResponder::StatusCode::NotFound);
    });
}

// Run-time control for manual testing of a running backend: the same fault
// table and journal the in-process tests use. Loopback only, like the server.
void DevBackend::addControlRoutes() {
    // The control routes go straight to the server: they are not journaled, cannot be faulted and
    // save nothing themselves. With no answer() to swap accounts in, they see the main state
    // whatever token is sent.
    m_server.route(QStringLiteral("/_dev/faults"), Method::Post, [this](const QHttpServerRequest& request) {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("method")).isString() || !body->value(QStringLiteral("rule")).isString())
            return invalidRequest(QStringLiteral("Expected method and rule."));
        // No account token is passed, so a fault set here applies to every caller without a
        // matching fault of its own.
        setFault(body->value(QStringLiteral("method")).toString(), body->value(QStringLiteral("rule")).toString(),
                 RouteFault::fromJson(*body));
        return QHttpServerResponse(Status::NoContent);
    });
    m_server.route(QStringLiteral("/_dev/faults"), Method::Delete, [this] {
        clearFaults();
        return QHttpServerResponse(Status::NoContent);
    });
    // The follow-up answers of calls started from now on, or of one call ("call_id").
    m_server.route(QStringLiteral("/_dev/follow-up"), Method::Post, [this](const QHttpServerRequest& request) {
        const auto body = bodyObject(request);
        QString reason;
        const auto script = body ? DevFollowUpScript::fromJson(*body, &reason) : std::nullopt;
        // Two failures end here: a body that is no JSON object gets the fixed text, and a script
        // that was refused gets the parser's reason.
        if (!script) return invalidRequest(body ? reason : QStringLiteral("Expected a JSON object."));
        const QString callID = body->value(QStringLiteral("call_id")).toString();
        if (callID.isEmpty()) {
            // Becomes the main state's default; calls that exist already are not touched here.
            m_state.followUp = *script;
        } else {
            const auto it = m_state.calls.find(callID);
            if (it == m_state.calls.end())
                return refusal(Status::NotFound, QStringLiteral("call_not_found"), QStringLiteral("No such call."));
            it->followUp = *script;
        }
        return QHttpServerResponse(Status::NoContent);
    });
    // The requests seen, and what they left behind: the calls with the audio
    // their live streams carried, the analysis requests and the bookings.
    m_server.route(QStringLiteral("/_dev/journal"), Method::Get, [this] {
        // Pointers are enough, because nothing changes the calls while this handler runs. They are
        // sorted by start time so that the journal reads in the order things happened.
        QList<const DevCall*> calls;
        for (const DevCall& call : std::as_const(m_state.calls)) calls.append(&call);
        std::sort(calls.begin(), calls.end(), [](const DevCall* a, const DevCall* b) { return a->startedAt < b->startedAt; });
        QJsonArray callRecords;
        for (const DevCall* call : calls) callRecords.append(call->toJournal());
        // The requests cover every account, while the calls, IDs and appointments are those of the
        // main state.
        return json({{QStringLiteral("requests"), QJsonArray::fromStringList(m_journal)},
                     {QStringLiteral("calls"), callRecords},
                     {QStringLiteral("analysis_request_ids"), QJsonArray::fromStringList(m_state.analysisRequestIDs)},
                     {QStringLiteral("appointment_operation_ids"), QJsonArray::fromStringList(m_state.appointmentOperationIDs)},
                     {QStringLiteral("appointments"), m_state.appointments}});
    });
}

}  // namespace tx::dev
