/*
 * Serves a sign-in HTTP API inside the development backend, from the password step through second
 * factors to sessions and short-lived signed tokens. Attaching reads the users from the backend's
 * seed and hooks token checks into the backend, so its other endpoints accept the tokens issued
 * here. Each request is logged by serve and passed to dispatch, which finds or creates the client
 * from the Authorization header and hands over to the sign-in, session or membership code. A
 * finished sign-in opens a session, and a session yields tokens that stay valid only while it is
 * active. Sessions and sign-ins refer to users by their index in m_users, so that list must not be
 * reordered while they exist.
 */
#include "SignInStandIn.h"

#include "DevBackend.h"

#include <QCryptographicHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace tx::dev {
namespace {

using Method = QHttpServerRequest::Method;
// Tokens live for a minute, so a client has to fetch new ones through the session's "tokens"
// action.
constexpr qint64 kTokenLifetimeSecs = 60;

// JWT parts use the URL alphabet without padding. userOfSessionToken compares signatures in this
// form, so both sides must encode alike.
QByteArray base64Url(const QByteArray& data) {
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Wraps one error in the "errors" array that each refusal here uses. An empty long message is left
// out instead of being sent as an empty string.
QJsonObject errorBody(const QString& code, const QString& message, const QString& longMessage) {
    QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!longMessage.isEmpty()) error.insert(QStringLiteral("long_message"), longMessage);
    return {{QStringLiteral("errors"), QJsonArray{error}}};
}

// Collects five bits per character and emits a byte whenever eight are available. "MZ" gives 12
// and 25, so the buffer holds 12 * 32 + 25 = 409 in ten bits; shifting right by two yields 102,
// the letter "f", and two bits remain. Leftover bits at the end are dropped. Case, spaces and "="
// don't matter; any other character outside the alphabet fails the whole decode.
std::optional<QByteArray> base32Decode(const QString& text) {
    static const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : text.toUpper()) {
        if (c == QLatin1Char('=') || c == QLatin1Char(' ')) continue;
        const qsizetype value = alphabet.indexOf(c.toLatin1());
        if (value < 0) return std::nullopt;
        // Bytes already emitted are not cleared from the buffer; they shift out at the top, and
        // the mask below picks only the current eight bits.
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    return out;
}

QHash<QString, QString> formOf(const QHttpServerRequest& request) {
    QHash<QString, QString> form;
    // A form body has the same key=value&key=value layout as a URL query, so the query parser
    // reads it. If a key is repeated, the last value wins.
    const QUrlQuery query(QString::fromLatin1(request.body()));
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) form.insert(key, value);
    return form;
}

}  // namespace

// One configured method is enough. The sign-in flow uses this to decide whether a password or an
// email code completes the attempt or leads to another step.
bool SignInStandIn::User::hasSecondFactor() const {
    return !totpSecret.isEmpty() || emailSecondFactor || !phoneNumber.isEmpty() || !backupCodes.isEmpty();
}

SignInStandIn::SignInStandIn(DevBackend& backend, QList<User> users)
    : QObject(&backend), m_backend(backend), m_users(std::move(users)), m_now([] { return QDateTime::currentDateTimeUtc(); }) {
    m_jwtSecret.resize(32);
    // The generator fills whole 32-bit words: eight of them make the 32 bytes reserved above. The
    // two numbers have to change together, and restore also insists on 32 bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(m_jwtSecret.data()), 8);
    // The lookup in of() searches for this exact name, so the two must stay the same.
    setObjectName(QStringLiteral("SignInStandIn"));
    addRoutes(backend);
    // Hands the backend a pair of callbacks to save and reload this state under the key "sign_in".
    // A successful restore replaces the random key made above.
    backend.addStoredPart(QStringLiteral("sign_in"),
                          {.save = [this] { return stored(); },
                           .restore = [this](const QJsonObject& object, QString* reason) { return restore(object, reason); }});
}

// The signing key is saved along with the sessions, so tokens issued before a restore still verify
// after it. Sign-in attempts and sent codes are not saved, so an attempt in progress has to start
// again.
QJsonObject SignInStandIn::stored() const {
    QJsonArray clients;
    for (const Client& client : m_clients)
        clients.append(QJsonObject{{QStringLiteral("id"), client.id},
                                   {QStringLiteral("token"), client.token},
                                   {QStringLiteral("last_active_session_id"), client.lastActiveSessionID}});
    QJsonArray sessions;
    for (const Session& session : m_sessions)
        sessions.append(QJsonObject{{QStringLiteral("id"), session.id},
                                    {QStringLiteral("client_id"), session.clientID},
                                    {QStringLiteral("user_id"), m_users[session.userIndex].id},
                                    {QStringLiteral("status"), session.status},
                                    {QStringLiteral("last_active_organization_id"), session.lastActiveOrganizationID}});
    return {{QStringLiteral("jwt_secret"), QString::fromLatin1(m_jwtSecret.toBase64())},
            {QStringLiteral("next_id"), m_nextID},
            {QStringLiteral("clients"), clients},
            {QStringLiteral("sessions"), sessions}};
}

// Everything is read into local lists first and assigned only at the end, so a refused restore
// leaves the current state as it was. A malformed key is the one reason for refusal; absent fields
// simply become empty strings.
bool SignInStandIn::restore(const QJsonObject& stored, QString* reason) {
    const QByteArray secret = QByteArray::fromBase64(stored.value(QStringLiteral("jwt_secret")).toString().toLatin1());
    if (secret.size() != 32) {
        if (reason) *reason = QStringLiteral("the sign-in key is malformed");
        return false;
    }
    QList<Client> clients;
    for (const QJsonValue& value : stored.value(QStringLiteral("clients")).toArray()) {
        const QJsonObject o = value.toObject();
        clients.append({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("token")).toString(),
                        o.value(QStringLiteral("last_active_session_id")).toString()});
    }
    QList<Session> sessions;
    for (const QJsonValue& value : stored.value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject o = value.toObject();
        const QString userID = o.value(QStringLiteral("user_id")).toString();
        const auto user = std::find_if(m_users.cbegin(), m_users.cend(), [&](const User& u) { return u.id == userID; });
        // A user the seed no longer has: the session is gone with it.
        if (user == m_users.cend()) continue;
        sessions.append({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("client_id")).toString(),
                         int(user - m_users.cbegin()), o.value(QStringLiteral("status")).toString(),
                         o.value(QStringLiteral("last_active_organization_id")).toString()});
    }
    m_jwtSecret = secret;
    // The counter never moves backwards, so an id handed out before the restore isn't given out a
    // second time. With 7 here and 12 stored, the next id is 12; with 12 here and 7 stored, it
    // stays 12.
    m_nextID = std::max(m_nextID, stored.value(QStringLiteral("next_id")).toInt());
    m_clients = std::move(clients);
    m_sessions = std::move(sessions);
    return true;
}

SignInStandIn::~SignInStandIn() = default;

// Turns the seed's JSON into User values, creates the object with the backend as its parent and
// then connects it to the backend's token checks. Fields the seed leaves out become empty or
// false, apart from the two defaults given below.
SignInStandIn* SignInStandIn::attach(DevBackend& backend) {
    QList<User> users;
    for (const QJsonValue& item : backend.state().signInSeed.value(QStringLiteral("users")).toArray()) {
        const QJsonObject o = item.toObject();
        User user;
        user.id = o.value(QStringLiteral("id")).toString();
        user.firstName = o.value(QStringLiteral("first_name")).toString();
        user.lastName = o.value(QStringLiteral("last_name")).toString();
        user.email = o.value(QStringLiteral("email")).toString();
        user.password = o.value(QStringLiteral("password")).toString();
        user.firstFactorEmailCode = o.value(QStringLiteral("first_factor_email_code")).toBool();
        const QJsonObject second = o.value(QStringLiteral("second_factors")).toObject();
        user.totpSecret = second.value(QStringLiteral("totp_secret")).toString();
        user.emailSecondFactor = second.value(QStringLiteral("email_code")).toBool();
        user.phoneNumber = second.value(QStringLiteral("phone_number")).toString();
        for (const QJsonValue& code : second.value(QStringLiteral("backup_codes")).toArray())
            user.backupCodes.append(code.toString());
        // Memberships are stored as finished JSON objects in the shape the API returns, so they
        // can be sent without conversion. The id is built from user and organization, which keeps
        // it the same on every start. A role that isn't given becomes "org:member".
        for (const QJsonValue& m : o.value(QStringLiteral("memberships")).toArray()) {
            const QJsonObject membership = m.toObject();
            user.memberships.append(QJsonObject{
                {QStringLiteral("object"), QStringLiteral("organization_membership")},
                {QStringLiteral("id"),
                 QStringLiteral("orgmem_%1_%2").arg(user.id, membership.value(QStringLiteral("organization_id")).toString())},
                {QStringLiteral("role"), membership.value(QStringLiteral("role")).toString(QStringLiteral("org:member"))},
                {QStringLiteral("organization"),
                 QJsonObject{{QStringLiteral("id"), membership.value(QStringLiteral("organization_id"))},
                             {QStringLiteral("name"), membership.value(QStringLiteral("name"))}}}});
        }
        // On unless the seed turns it off. When off, the user record omits the memberships and a
        // client has to fetch them from the paged membership route.
        user.membershipsInUserRecord = o.value(QStringLiteral("memberships_in_user_record")).toBool(true);
        users.append(user);
    }
    auto* standIn = new SignInStandIn(backend, std::move(users));
    // The REST endpoints accept the session tokens issued here, as well as their own token.
    auto previous = backend.tokenVerifier();
    // The backend keeps these callbacks, so they hold a guarded pointer: once this object is
    // destroyed, the verifier uses only the previous check and the user lookup finds nobody.
    QPointer<SignInStandIn> guard(standIn);
    backend.setTokenVerifier([guard, previous](const QString& token) {
        return (guard && guard->userOfSessionToken(token).has_value()) || previous(token);
    });
    // A seeded account of a user answers that user's sessions.
    backend.setTokenUser([guard](const QString& token) { return guard ? guard->userOfSessionToken(token) : std::nullopt; });
    return standIn;
}

SignInStandIn* SignInStandIn::of(DevBackend& backend) {
    return backend.findChild<SignInStandIn*>(QStringLiteral("SignInStandIn"), Qt::FindDirectChildrenOnly);
}

// The part after the prefix is the Base64 of this server's host and port with a closing "$", so a
// client that decodes the key finds the address to call. The port is read on each call and isn't
// cached.
QString SignInStandIn::publishableKey() const {
    const QByteArray host = QStringLiteral("127.0.0.1:%1$").arg(m_backend.port()).toLatin1();
    return QStringLiteral("pk_test_") + QString::fromLatin1(host.toBase64());
}

// Computes the standard time-based code: HMAC-SHA1 over the number of 30-second steps, cut down to
// six digits. A secret that is empty or isn't Base32 gives an empty string.
QString SignInStandIn::totpCode(const QString& base32Secret, const QDateTime& at) {
    const auto key = base32Decode(base32Secret);
    if (!key || key->isEmpty()) return {};
    // Second 59 falls into step 1 and second 60 into step 2, so a code changes exactly on the half
    // minute.
    const quint64 step = quint64(at.toSecsSinceEpoch()) / 30;
    QByteArray counter(8, '\0');
    // The counter is hashed as eight big-endian bytes, so the lowest byte goes to index 7. Step 1
    // becomes seven zero bytes followed by 1.
    for (int i = 0; i < 8; ++i) counter[7 - i] = char((step >> (8 * i)) & 0xff);
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, *key, QCryptographicHash::Sha1);
    // The low four bits of the last byte choose where to read, from 0 to 15. Four bytes from there
    // end at index 18 at the latest, inside the 20 bytes of a SHA-1 digest.
    const int offset = mac[19] & 0x0f;
    // Clearing the top bit leaves a 31-bit number. The casts to quint8 matter where char is
    // signed: without them a byte above 127 would be sign-extended and spoil the higher bits.
    const quint32 binary = (quint32(mac[offset] & 0x7f) << 24) | (quint32(quint8(mac[offset + 1])) << 16) |
                           (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    // Padding keeps leading zeros, so 1234 becomes "001234". Codes are compared as text, so the
    // length matters.
    return QStringLiteral("%1").arg(binary % 1000000, 6, 10, QLatin1Char('0'));
}

// Looks at the newest code for an address or phone number without using it up; the caller removes
// it after a successful attempt. None means that no code is pending there.
std::optional<QString> SignInStandIn::lastCode(const QString& destination) const {
    const auto it = m_codes.constFind(destination);
    return it == m_codes.cend() ? std::nullopt : std::optional(*it);
}

// Tokens of these sessions stop verifying at once, whatever their own expiry time says. Expired
// sessions still appear in the client's JSON, unlike ended ones, and sessions that already ended
// keep that status.
void SignInStandIn::expireSessions() {
    for (Session& session : m_sessions)
        if (session.status == QLatin1StringView("active")) session.status = QStringLiteral("expired");
}

// No message goes out: the log line and lastCode are how a code reaches its user. A new code
// replaces the pending one for the same destination, so only the latest works.
QString SignInStandIn::sendCode(const QString& destination) {
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
    m_codes.insert(destination, code);
    qInfo("dev-backend: sign-in code for %s: %s", qPrintable(destination), qPrintable(code));
    return code;
}

// Reads only the given session, so a caller can pass a changed copy to get different claims.
// Without an organization the "org_id" claim is left out entirely.
QString SignInStandIn::makeJwt(const Session& session) const {
    const qint64 now = m_now().toSecsSinceEpoch();
    QJsonObject claims{{QStringLiteral("sub"), m_users[session.userIndex].id},
                       {QStringLiteral("sid"), session.id},
                       {QStringLiteral("iat"), now},
                       {QStringLiteral("exp"), now + kTokenLifetimeSecs}};
    if (!session.lastActiveOrganizationID.isEmpty()) claims.insert(QStringLiteral("org_id"), session.lastActiveOrganizationID);
    const QByteArray signingInput = base64Url(QJsonDocument(QJsonObject{{QStringLiteral("alg"), QStringLiteral("HS256")},
                                                                        {QStringLiteral("typ"), QStringLiteral("JWT")}})
                                                  .toJson(QJsonDocument::Compact)) +
                                    '.' + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    // The signature covers the encoded header and payload joined by a dot, exactly as they are
    // sent. The check therefore works on the received text and never has to serialize the JSON
    // again.
    const QByteArray signature = QMessageAuthenticationCode::hash(signingInput, m_jwtSecret, QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

// Returns the user's id for a token signed with the current key, not yet expired and belonging to
// an active session; otherwise none. The signature is checked before the payload is parsed, so
// claims are read only from text signed with this key.
std::optional<QString> SignInStandIn::userOfSessionToken(const QString& jwt) const {
    const QList<QByteArray> parts = jwt.toLatin1().split('.');
    if (parts.size() != 3) return std::nullopt;
    const QByteArray expected =
        base64Url(QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], m_jwtSecret, QCryptographicHash::Sha256));
    if (expected != parts[2]) return std::nullopt;
    const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
    // The expiry second itself no longer counts as valid: a token with 1060 is refused from 1060
    // on. A missing claim reads as 0 and so counts as expired.
    if (claims.value(QStringLiteral("exp")).toInteger() <= m_now().toSecsSinceEpoch()) return std::nullopt;
    const QString sid = claims.value(QStringLiteral("sid")).toString();
    // Looking up the session makes signing out effective immediately, since a signature and an
    // expiry time alone would keep the token good for the rest of its minute.
    for (const Session& session : m_sessions)
        if (session.id == sid && session.status == QLatin1StringView("active"))
            return claims.value(QStringLiteral("sub")).toString();
    return std::nullopt;
}

QJsonObject SignInStandIn::serviceErrorBody(const QString& code, const QString& message, const QString& longMessage) {
    return errorBody(code, message, longMessage);
}

RouteFault SignInStandIn::refusal(int status, const QString& message, const QString& longMessage, int times) {
    RouteFault fault;
    fault.status = status;
    fault.body = QJsonDocument(errorBody(QStringLiteral("dev_fault"), message, longMessage)).toJson(QJsonDocument::Compact);
    // Zero or a negative number leaves the fault's own default for how often it applies.
    if (times > 0) fault.times = times;
    return fault;
}

// The routes are public to the backend because the Authorization header carries a client token
// here, which dispatch checks itself. All three methods are registered on each path, so a
// mismatched one reaches dispatch, is logged and gets its 404 body.
void SignInStandIn::addRoutes(DevBackend& backend) {
    using M = QHttpServerRequest::Method;
    const DevBackend::Methods any = M::Get | M::Post | M::Delete;
    const auto serveOne = [this](const QHttpServerRequest& request) { return serve(request); };
    // The captured path parts are ignored because dispatch splits the full path again, which lets
    // one function serve every route.
    const auto serveTwo = [this](const QString&, const QString&, const QHttpServerRequest& request) { return serve(request); };
    backend.addRoute(QStringLiteral("/v1/client"), any, serveOne, DevBackend::Access::Public);
    backend.addRoute(QStringLiteral("/v1/client/sign_ins"), any, serveOne, DevBackend::Access::Public);
    backend.addRoute(QStringLiteral("/v1/client/sign_ins/<arg>/<arg>"), any, serveTwo, DevBackend::Access::Public);
    backend.addRoute(QStringLiteral("/v1/client/sessions"), any, serveOne, DevBackend::Access::Public);
    backend.addRoute(QStringLiteral("/v1/client/sessions/<arg>/<arg>"), any, serveTwo, DevBackend::Access::Public);
    backend.addRoute(QStringLiteral("/v1/me/organization_memberships"), any, serveOne, DevBackend::Access::Public);
}

QHttpServerResponse SignInStandIn::serve(const QHttpServerRequest& request) {
    const QString path = request.url().path(QUrl::FullyDecoded);
    const QByteArray method = request.method() == Method::Get      ? "GET"
                              : request.method() == Method::Post   ? "POST"
                              : request.method() == Method::Delete ? "DELETE"
                                                                   : "OTHER";
    // Logged before dispatch, so refused requests are recorded too.
    m_requests.append({method, path, request.url().query(QUrl::FullyEncoded), request.value("Authorization"),
                       request.value("Clerk-API-Version"), request.value("Content-Type"), request.body()});
    Client* client = nullptr;
    const Reply reply = dispatch(request, client);
    QHttpServerResponse response(reply.body, static_cast<QHttpServerResponse::StatusCode>(reply.status));
    // Each reply for a known client carries its token, which is how a new client learns it. The
    // pointer stays null if the request was refused before a client was found, and then no header
    // is added.
    if (client) response.addHeader(QByteArrayLiteral("Authorization"), client->token.toLatin1());
    return response;
}

// Six random words fill the 24 bytes, which encode to 32 characters. The returned reference points
// into m_clients and is valid only until the next client is appended. Clients, sessions and
// sign-ins draw their numbers from the same counter.
SignInStandIn::Client& SignInStandIn::newClient() {
    const int n = m_nextID++;
    QByteArray random(24, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), 6);
    m_clients.append({QStringLiteral("client_%1").arg(n), QString::fromLatin1(base64Url(random)), {}});
    return m_clients.last();
}

// Makes the new session the client's last active one but leaves the client's other sessions
// active. The reference is good until m_sessions grows again.
SignInStandIn::Session& SignInStandIn::openSession(Client& client, int userIndex) {
    m_sessions.append({QStringLiteral("sess_%1").arg(m_nextID++), client.id, userIndex, QStringLiteral("active"), {}});
    client.lastActiveSessionID = m_sessions.last().id;
    return m_sessions.last();
}

// Checks run in a fixed order: version header, native flag, client token, form type, then the
// route. The client is handed back through the reference parameter as soon as it is known, so even
// a later 400 or 404 tells a new client its token.
SignInStandIn::Reply SignInStandIn::dispatch(const QHttpServerRequest& request, Client*& client) {
    if (request.value("Clerk-API-Version").isEmpty())
        return {400, errorBody(QStringLiteral("api_version_missing"), QStringLiteral("Clerk-API-Version is required"), {})};
    if (QUrlQuery(request.url()).queryItemValue(QStringLiteral("_is_native")) != QLatin1StringView("true"))
        return {400, errorBody(QStringLiteral("native_only"), QStringLiteral("This stand-in serves native clients only"), {})};
    const QByteArray token = request.value("Authorization");
    if (token.isEmpty()) {
        // A request without a token starts a new client, whereas an unknown token is refused below
        // instead of quietly getting a fresh one.
        client = &newClient();
    } else {
        for (Client& c : m_clients)
            if (c.token.toLatin1() == token) client = &c;
        if (!client)
            return {401, errorBody(QStringLiteral("authentication_invalid"), QStringLiteral("Unauthorized request"),
                                   QStringLiteral("You are not authorized to perform this request"))};
    }

    const QString path = request.url().path(QUrl::FullyDecoded);
    const QStringList parts = path.split(QLatin1Char('/'));
    const QHash<QString, QString> form = formOf(request);
    if (request.method() == Method::Post && !request.value("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return {400, errorBody(QStringLiteral("form_expected"), QStringLiteral("Expected a form body"), {})};

    // The client is the response itself here, so the separate "client" field is null. Changing
    // requests return the client in that field next to their own result.
    if (path == QLatin1StringView("/v1/client") && request.method() == Method::Get)
        return {200, {{QStringLiteral("response"), clientJson(*client)}, {QStringLiteral("client"), QJsonValue()}}};
    // "/v1/client/sign_ins" splits into an empty part, "v1", "client" and "sign_ins", which puts
    // the resource name at index 3.
    if (parts.size() >= 4 && parts[3] == QLatin1StringView("sign_ins") && request.method() == Method::Post)
        return signInRoute(*client, parts, form);
    if (path == QLatin1StringView("/v1/client/sessions") && request.method() == Method::Delete) {
        // Signs the client out everywhere: its active sessions end, which also makes their tokens
        // fail. Expired sessions keep their status and stay visible.
        for (Session& session : m_sessions)
            if (session.clientID == client->id && session.status == QLatin1StringView("active"))
                session.status = QStringLiteral("ended");
        client->lastActiveSessionID.clear();
        return {200, {{QStringLiteral("response"), clientJson(*client)}, {QStringLiteral("client"), clientJson(*client)}}};
    }
    if (parts.size() == 6 && parts[3] == QLatin1StringView("sessions") && request.method() == Method::Post)
        return sessionRoute(*client, parts, form);
    if (path == QLatin1StringView("/v1/me/organization_memberships") && request.method() == Method::Get)
        return memberships(*client, request);
    return {404, errorBody(QStringLiteral("resource_not_found"), QStringLiteral("Not found"), {})};
}

// Drives one attempt through its states. A path of four parts creates it from email and password;
// six parts carry out a step on an existing one. The status moves from needs_first_factor to
// needs_second_factor to complete, skipping whatever the user hasn't configured, and a session
// exists only once it is complete.
SignInStandIn::Reply SignInStandIn::signInRoute(Client& client, const QStringList& parts, const QHash<QString, QString>& form) {
    const auto answer = [&](const SignIn& signIn) {
        return Reply{200, {{QStringLiteral("response"), signInJson(signIn)}, {QStringLiteral("client"), clientJson(client)}}};
    };
    // The one place where an attempt becomes a session, shared by the password, email-code and
    // second-factor paths.
    const auto complete = [&](SignIn& signIn) {
        signIn.status = QStringLiteral("complete");
        signIn.createdSessionID = openSession(client, signIn.userIndex).id;
    };
    const Reply incorrectCode{422, errorBody(QStringLiteral("form_code_incorrect"), QStringLiteral("Incorrect code"),
                                             QStringLiteral("Incorrect code"))};

    if (parts.size() == 4) {
        if (form.value(QStringLiteral("strategy")) != QLatin1StringView("password"))
            return {422, errorBody(QStringLiteral("strategy_for_user_invalid"), QStringLiteral("Invalid strategy"), {})};
        const QString identifier = form.value(QStringLiteral("identifier"));
        int index = -1;
        // Email addresses match regardless of case. The loop doesn't stop at a match, so with
        // duplicate addresses the last user counts.
        for (int i = 0; i < m_users.size(); ++i)
            if (m_users[i].email.compare(identifier, Qt::CaseInsensitive) == 0) index = i;
        if (index < 0)
            return {422, errorBody(QStringLiteral("form_identifier_not_found"), QStringLiteral("Couldn't find your account."),
                                   QStringLiteral("Couldn't find your account."))};
        if (m_users[index].password != form.value(QStringLiteral("password")))
            return {422, errorBody(QStringLiteral("form_password_incorrect"), QStringLiteral("Password is incorrect"),
                                   QStringLiteral("Password is incorrect. Try again, or use another method."))};
        m_signIns.append({QStringLiteral("sia_%1").arg(m_nextID++), index, {}, {}});
        // The reference stays valid through complete, which appends to m_sessions and not to
        // m_signIns.
        SignIn& signIn = m_signIns.last();
        // The emailed first-factor code is asked for in addition to the password, which has
        // already been verified at this point.
        if (m_users[index].firstFactorEmailCode)
            signIn.status = QStringLiteral("needs_first_factor");
        else if (m_users[index].hasSecondFactor())
            signIn.status = QStringLiteral("needs_second_factor");
        else
            complete(signIn);
        return answer(signIn);
    }

    SignIn* signIn = nullptr;
    // Reading parts[4] is fine because four-part paths have returned above and dispatch sends
    // nothing shorter.
    for (SignIn& s : m_signIns)
        if (s.id == parts[4]) signIn = &s;
    if (!signIn || parts.size() != 6)
        return {404, errorBody(QStringLiteral("resource_not_found"), QStringLiteral("No such sign-in"), {})};
    const User& user = m_users[signIn->userIndex];
    const QString action = parts[5];
    const QString strategy = form.value(QStringLiteral("strategy"));
    const QString code = form.value(QStringLiteral("code"));

    if (action == QLatin1StringView("prepare_first_factor") && strategy == QLatin1StringView("email_code")) {
        sendCode(user.email);
        return answer(*signIn);
    }
    if (action == QLatin1StringView("attempt_first_factor") && strategy == QLatin1StringView("email_code")) {
        // When no code was sent, lastCode is empty and differs from any text, so even an empty
        // submitted code is refused. A wrong guess doesn't use up the pending code.
        if (signIn->status != QLatin1StringView("needs_first_factor") || lastCode(user.email) != code) return incorrectCode;
        // Removing the code makes it single use. It also means a second factor by email needs a
        // newly sent code, since both kinds are stored under the same address.
        m_codes.remove(user.email);
        if (user.hasSecondFactor())
            signIn->status = QStringLiteral("needs_second_factor");
        else
            complete(*signIn);
        return answer(*signIn);
    }
    // A strategy the user hasn't set up falls through to the 422 at the end.
    if (action == QLatin1StringView("prepare_second_factor")) {
        if (strategy == QLatin1StringView("phone_code") && !user.phoneNumber.isEmpty()) {
            sendCode(user.phoneNumber);
            return answer(*signIn);
        }
        if (strategy == QLatin1StringView("email_code") && user.emailSecondFactor) {
            sendCode(user.email);
            return answer(*signIn);
        }
    }
    // Only an attempt that is waiting for its second factor gets here. On a completed one the same
    // request ends in the invalid-strategy answer, so it can't open a second session.
    if (action == QLatin1StringView("attempt_second_factor") && signIn->status == QLatin1StringView("needs_second_factor")) {
        bool accepted = false;
        if (strategy == QLatin1StringView("totp") && !user.totpSecret.isEmpty()) {
            // Accepts the neighbouring 30-second steps to allow for clock differences. At second
            // 59 the times 29, 59 and 89 are tried, which are steps 0, 1 and 2.
            for (int drift : {-30, 0, 30}) accepted = accepted || totpCode(user.totpSecret, m_now().addSecs(drift)) == code;
        } else if (strategy == QLatin1StringView("phone_code") && !user.phoneNumber.isEmpty()) {
            accepted = lastCode(user.phoneNumber) == code;
            if (accepted) m_codes.remove(user.phoneNumber);
        } else if (strategy == QLatin1StringView("email_code") && user.emailSecondFactor) {
            accepted = lastCode(user.email) == code;
            if (accepted) m_codes.remove(user.email);
        } else if (strategy == QLatin1StringView("backup_code")) {
            // A mutable reference is needed because a backup code is deleted when it is used. The
            // input is trimmed and lowercased but the stored codes are not, so codes in the seed
            // must be lowercase to match.
            User& owner = m_users[signIn->userIndex];
            accepted = owner.backupCodes.removeOne(code.trimmed().toLower());
        }
        // The attempt stays in needs_second_factor after a failure, so the client can try again
        // with the same sign-in id.
        if (!accepted) return incorrectCode;
        complete(*signIn);
        return answer(*signIn);
    }
    return {422, errorBody(QStringLiteral("strategy_for_user_invalid"), QStringLiteral("Invalid verification strategy"), {})};
}

// Acts on one session of the calling client. A session of another client gets the same 404 as one
// that doesn't exist, and a session that is no longer active gets 401.
SignInStandIn::Reply SignInStandIn::sessionRoute(Client& client, const QStringList& parts, const QHash<QString, QString>& form) {
    Session* session = nullptr;
    for (Session& s : m_sessions)
        if (s.id == parts[4] && s.clientID == client.id) session = &s;
    if (!session) return {404, errorBody(QStringLiteral("resource_not_found"), QStringLiteral("No such session"), {})};
    if (session->status != QLatin1StringView("active"))
        return {401, errorBody(QStringLiteral("authentication_invalid"), QStringLiteral("The session has ended"),
                               QStringLiteral("The session has ended; sign in again"))};
    const User& user = m_users[session->userIndex];
    if (parts[5] == QLatin1StringView("touch")) {
        const QString organization = form.value(QStringLiteral("active_organization_id"));
        // An empty organization id counts as allowed and clears the session's organization. Any
        // other id must appear in the user's memberships.
        bool member = organization.isEmpty();
        for (const QJsonValue& m : user.memberships)
            member = member || m[QStringLiteral("organization")][QStringLiteral("id")].toString() == organization;
        if (!member)
            return {403, errorBody(QStringLiteral("not_a_member_in_organization"), QStringLiteral("Not a member"),
                                   QStringLiteral("You are not a member of this organization"))};
        // Remembered on the session, so later tokens carry this organization unless the request
        // names another.
        session->lastActiveOrganizationID = organization;
        client.lastActiveSessionID = session->id;
        return {200, {{QStringLiteral("response"), sessionJson(*session)}, {QStringLiteral("client"), clientJson(client)}}};
    }
    if (parts[5] == QLatin1StringView("tokens")) {
        // The session's organization applies only if the field is absent. A field that is present
        // but empty yields a token without an organization.
        const QString organization = form.value(QStringLiteral("organization_id"), session->lastActiveOrganizationID);
        // Works on a copy, so asking for a token for another organization doesn't switch the
        // session itself.
        Session claims = *session;
        claims.lastActiveOrganizationID = organization;
        return {200, {{QStringLiteral("object"), QStringLiteral("token")}, {QStringLiteral("jwt"), makeJwt(claims)}}};
    }
    return {404, errorBody(QStringLiteral("resource_not_found"), QStringLiteral("Not found"), {})};
}

// Lists the memberships of the user behind the client's last active session. If that session has
// ended, expired or vanished in a restore, the client counts as signed out even if another session
// of its is active.
SignInStandIn::Reply SignInStandIn::memberships(Client& client, const QHttpServerRequest& request) {
    const Session* current = nullptr;
    for (const Session& s : m_sessions)
        if (s.id == client.lastActiveSessionID && s.status == QLatin1StringView("active")) current = &s;
    if (!current) return {401, errorBody(QStringLiteral("signed_out"), QStringLiteral("You are signed out"), {})};
    const QUrlQuery query(request.url());
    // Missing or unreadable numbers parse as 0, so the offset starts at 0 and the limit is raised
    // to 1. With five memberships, offset 2 and limit 2 return the third and fourth.
    const int offset = std::max(0, query.queryItemValue(QStringLiteral("offset")).toInt());
    const int limit = std::clamp(query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 500);
    const QJsonArray all = m_users[current->userIndex].memberships;
    QJsonArray page;
    for (int i = offset; i < all.size() && i < offset + limit; ++i) page.append(all[i]);
    // The total counts all memberships, not just this page, so a client can tell when to stop
    // asking.
    return {
        200,
        {{QStringLiteral("response"), QJsonObject{{QStringLiteral("data"), page}, {QStringLiteral("total_count"), all.size()}}},
         {QStringLiteral("client"), clientJson(client)}}};
}

// Empty names are sent as null instead of as empty strings. The email id is derived from the user
// id in the same way as in signInJson, so a client can match a factor to the address it belongs
// to.
QJsonObject SignInStandIn::userJson(const User& user) const {
    QJsonObject o{
        {QStringLiteral("object"), QStringLiteral("user")},
        {QStringLiteral("id"), user.id},
        {QStringLiteral("first_name"), user.firstName.isEmpty() ? QJsonValue() : QJsonValue(user.firstName)},
        {QStringLiteral("last_name"), user.lastName.isEmpty() ? QJsonValue() : QJsonValue(user.lastName)},
        {QStringLiteral("primary_email_address_id"), QStringLiteral("idn_email_") + user.id},
        {QStringLiteral("email_addresses"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("idn_email_") + user.id},
                                                                   {QStringLiteral("email_address"), user.email}}}}};
    if (user.membershipsInUserRecord) o.insert(QStringLiteral("organization_memberships"), user.memberships);
    return o;
}

// Embeds the whole user record, so a client gets the user along with the session and needs no
// second request.
QJsonObject SignInStandIn::sessionJson(const Session& session) const {
    return {{QStringLiteral("object"), QStringLiteral("session")},
            {QStringLiteral("id"), session.id},
            {QStringLiteral("status"), session.status},
            {QStringLiteral("last_active_organization_id"),
             session.lastActiveOrganizationID.isEmpty() ? QJsonValue() : QJsonValue(session.lastActiveOrganizationID)},
            {QStringLiteral("user"), userJson(m_users[session.userIndex])}};
}

// Leaves out ended sessions but keeps expired ones, with their status, so a client can see that a
// session ran out. The sign-in field is always null, even while an attempt is in progress.
QJsonObject SignInStandIn::clientJson(const Client& client) const {
    QJsonArray sessions;
    for (const Session& session : m_sessions)
        if (session.clientID == client.id && session.status != QLatin1StringView("ended")) sessions.append(sessionJson(session));
    return {{QStringLiteral("object"), QStringLiteral("client")},
            {QStringLiteral("id"), client.id},
            {QStringLiteral("sessions"), sessions},
            {QStringLiteral("sign_in"), QJsonValue()},
            {QStringLiteral("last_active_session_id"),
             client.lastActiveSessionID.isEmpty() ? QJsonValue() : QJsonValue(client.lastActiveSessionID)}};
}

// Lists the factors from the user's settings, not from the attempt's progress, so they don't
// change as the status advances. The second factors follow the same conditions that signInRoute
// tests before accepting each strategy.
QJsonObject SignInStandIn::signInJson(const SignIn& signIn) const {
    const User& user = m_users[signIn.userIndex];
    const QString emailID = QStringLiteral("idn_email_") + user.id;
    QJsonArray first{QJsonObject{{QStringLiteral("strategy"), QStringLiteral("password")}}};
    if (user.firstFactorEmailCode)
        first.append(QJsonObject{{QStringLiteral("strategy"), QStringLiteral("email_code")},
                                 {QStringLiteral("email_address_id"), emailID}});
    QJsonArray second;
    if (!user.totpSecret.isEmpty()) second.append(QJsonObject{{QStringLiteral("strategy"), QStringLiteral("totp")}});
    if (!user.phoneNumber.isEmpty())
        second.append(QJsonObject{{QStringLiteral("strategy"), QStringLiteral("phone_code")},
                                  {QStringLiteral("phone_number_id"), QStringLiteral("idn_phone_") + user.id}});
    if (user.emailSecondFactor)
        second.append(QJsonObject{{QStringLiteral("strategy"), QStringLiteral("email_code")},
                                  {QStringLiteral("email_address_id"), emailID}});
    // Disappears from the list once the last backup code has been used.
    if (!user.backupCodes.isEmpty()) second.append(QJsonObject{{QStringLiteral("strategy"), QStringLiteral("backup_code")}});
    return {{QStringLiteral("object"), QStringLiteral("sign_in_attempt")},
            {QStringLiteral("id"), signIn.id},
            {QStringLiteral("status"), signIn.status},
            {QStringLiteral("identifier"), user.email},
            {QStringLiteral("supported_first_factors"), first},
            {QStringLiteral("supported_second_factors"), second.isEmpty() ? QJsonValue() : QJsonValue(second)},
            {QStringLiteral("created_session_id"),
             signIn.createdSessionID.isEmpty() ? QJsonValue() : QJsonValue(signIn.createdSessionID)}};
}

}  // namespace tx::dev
