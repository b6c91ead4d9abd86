/*
 * Talks to the sign-in service over HTTP and keeps the signed-in state that follows from its
 * answers. Requests go through send(), which adds the client token, takes over a newly issued one,
 * has the body parsed on another thread and applies a client record found beside the payload.
 * applyClient() is where that state changes: it drops session tokens that no longer fit and emits
 * the change signals. sessionToken() works on top of this with a cache and one shared request per
 * key. The coroutines can outlive the client, so they check a QPointer after a wait before
 * touching members.
 */
#include "Platform/Auth/AuthClient.h"

#include "Core/Logging.h"
#include "Core/SerialExecutor.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace tx {
namespace {

using namespace std::chrono_literals;
using auth::FormFields;

const QString kClientTokenKey = QStringLiteral("auth.client-token");
// A token that expires at 12:00:30 is served from the cache until just before 12:00:20; from then
// on a new one is fetched.
constexpr auto kTokenExpiryBuffer = 10s;
constexpr auto kFirstRetry = 2s;
constexpr auto kLongestRetry = 60s;

const Logger& authLogger() {
    static const Logger log("auth");
    return log;
}

// A token goes into a header as it is: printable ASCII only, and not too long.
bool isUsableToken(const QString& token) {
    return !token.isEmpty() && token.size() <= kMaxAuthTokenChars &&
           std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// Missing parts read as empty: a body without an "errors" array, or one that was no JSON at all,
// still gives an error with its status and empty texts. Of several errors the first is kept.
AuthError serviceError(int status, const QJsonObject& body) {
    const QJsonObject first = body.value(QLatin1StringView("errors")).toArray().first().toObject();
    return {.kind = AuthError::Kind::Service,
            .status = status,
            .code = first.value(QLatin1StringView("code")).toString(),
            .message = first.value(QLatin1StringView("message")).toString(),
            .longMessage = first.value(QLatin1StringView("long_message")).toString()};
}

AuthError badAnswer(int status) { return {.kind = AuthError::Kind::BadAnswer, .status = status}; }

// The payload of an answer: "response" in the service's envelope.
QJsonValue payload(const QJsonObject& body) {
    // An answer without the envelope is its own payload.
    return body.contains(QLatin1StringView("response")) ? body.value(QLatin1StringView("response")) : QJsonValue(body);
}

// The identifier a code is sent to, from the factor of that strategy.
FormFields codeTarget(const QList<SignInFactor>& factors, const QString& strategy) {
    // The first factor of the strategy decides. If none matches, the strategy goes out alone, with
    // no address or number id.
    FormFields fields{{QStringLiteral("strategy"), strategy}};
    for (const SignInFactor& factor : factors) {
        if (factor.strategy != strategy) continue;
        if (factor.emailAddressID) fields.append({QStringLiteral("email_address_id"), *factor.emailAddressID});
        if (factor.phoneNumberID) fields.append({QStringLiteral("phone_number_id"), *factor.phoneNumberID});
        break;
    }
    return fields;
}

// Waits for the whole answer body, read as it arrives: no more than
// kMaxAuthAnswerBytes is ever held, and the whole exchange has `timeout`,
// however slowly the answer trickles in.
QCoro::Task<AuthResult<QByteArray>> receiveCapped(QNetworkReply* reply, std::chrono::milliseconds timeout) {
    enum class Stop { None, TimedOut, TooLarge };
    // Held by shared pointers because the callbacks below are tied to the reply, not to this
    // coroutine, and need both for as long as they can run.
    auto stop = std::make_shared<Stop>(Stop::None);
    auto body = std::make_shared<QByteArray>();
    QPointer<QNetworkReply> watched(reply);
    const auto halt = [stop, body, watched](Stop why) {
        // The first reason stands, and a finished reply is left alone. The reason is set before
        // abort(), since that can emit finished() from within and so resume the coroutine that
        // reads it.
        if (*stop != Stop::None || !watched || watched->isFinished()) return;
        *stop = why;
        *body = QByteArray();
        watched->abort();
    };
    QTimer whole;
    whole.setSingleShot(true);
    whole.setTimerType(Qt::PreciseTimer);
    QObject::connect(&whole, &QTimer::timeout, reply, [halt] { halt(Stop::TimedOut); });
    // An announced length over the cap ends the exchange as soon as the headers are in, before the
    // body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [watched, halt] {
        const QVariant announced = watched->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > kMaxAuthAnswerBytes) halt(Stop::TooLarge);
    });
    const auto take = [watched, body, stop, halt] {
        if (*stop != Stop::None) return;
        // Asks for one byte more than the cap leaves room for, so going over shows. With one byte
        // of room left it reads up to two, and the second trips the check below.
        body->append(watched->read(kMaxAuthAnswerBytes + 1 - body->size()));
        if (body->size() > kMaxAuthAnswerBytes) halt(Stop::TooLarge);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    whole.start(timeout);
    co_await reply;
    whole.stop();
    // Collects what was still unread when the reply finished. After a halt take() does nothing, so
    // the body stays empty.
    if (watched) take();
    switch (*stop) {
        case Stop::TimedOut:
            co_return tl::unexpected(AuthError{.kind = AuthError::Kind::Transport,
                                               .transportText = QStringLiteral("The sign-in service did not answer in time.")});
        case Stop::TooLarge: co_return tl::unexpected(AuthError{.kind = AuthError::Kind::TooLarge});
        case Stop::None: break;
    }
    co_return std::move(*body);
}

// Either status on a token request is taken to mean that the session is over, which makes
// fetchToken() reload the client record.
bool isEndedSession(const AuthError& error) {
    return error.kind == AuthError::Kind::Service && (error.status == 401 || error.status == 404);
}

}  // namespace

// One running token request that later callers for the same key wait on.
class AuthClient::TokenFetch : public QObject {
    Q_OBJECT
public:
    // An error until the request is over. sessionToken() sets it before emitting done(), so a
    // woken waiter reads the final result.
    AuthResult<QString> result = tl::unexpected(AuthError{});
signals:
    void done();
};

AuthClient::AuthClient(Options options, QObject* parent)
    : AuthStateProviding(parent),
      m_options(std::move(options)),
      m_origin(auth::frontendApiOrigin(m_options.publishableKey)),
      m_answerParser(std::make_unique<QObject>()) {
    // The parser has no parent, as moveToThread() requires, and serves only as the address for
    // work that must run on the answer thread.
    m_answerParser->moveToThread(m_answerThread.thread());
    // Without an origin the object still works as a signed-out client: load() finishes at once and
    // send() answers notConfigured().
    if (!m_origin) authLogger().error(QStringLiteral("The publishable key names no usable sign-in service"));
}

// Ends a load() that is sleeping between two tries.
AuthClient::~AuthClient() { m_lifetime.cancel(); }

void AuthClient::start() {
    if (m_started) return;
    m_started = true;
    // Nobody awaits load(); its outcome shows through loadedChanged and the session signals.
    startDetached(load());
}

std::optional<AuthSession> AuthClient::currentSession() const { return m_client ? m_client->currentSession() : std::nullopt; }

// The user is read from the current session, so losing the session loses the user too.
std::optional<AuthUser> AuthClient::currentUser() const {
    const auto session = currentSession();
    return session ? session->user : std::nullopt;
}

// Emits loadedChanged once at most: nothing sets m_loaded back, not even a sign-out.
void AuthClient::setLoaded() {
    if (m_loaded) return;
    m_loaded = true;
    emit loadedChanged();
}

// Ends in the loaded state by one of three ways: no usable stored token, a client record from the
// service, or a 401 that voids the token. Until one of them happens isLoaded() stays false,
// however many tries it takes.
QCoro::Task<> AuthClient::load() {
    QPointer<AuthClient> self(this);
    if (!m_origin) {
        setLoaded();
        co_return;
    }
    auto reading = m_options.secrets->read(kClientTokenKey);
    const auto stored = co_await reading;
    if (!self) co_return;
    if (!stored) authLogger().error(QStringLiteral("Couldn't read the stored sign-in: %1").arg(Log::priv(stored.error())));
    // A failed read counts as signed out for this run, but nothing is removed from the store, so
    // the next start can try again.
    if (!stored || !*stored || !isUsableToken(**stored)) {
        setLoaded();
        co_return;
    }
    // Must be set before send(), which takes the Authorization header from it.
    m_clientToken = **stored;
    std::chrono::nanoseconds delay = kFirstRetry;
    for (;;) {
        auto sending = send("GET", {QStringLiteral("v1"), QStringLiteral("client")});
        const auto answer = co_await sending;
        if (!self) co_return;
        if (answer) {
            const QJsonValue client = payload(answer->body);
            // Here the payload is the client record itself. Anything but an object, such as null,
            // means that there is no client and so no session.
            applyClient(client.isObject() ? readClient(client.toObject()) : std::nullopt);
            setLoaded();
            co_return;
        }
        // Only a 401 gives the token up. Other failures, a 500 as much as a lost connection, keep
        // it and lead to another try.
        if (answer.error().kind == AuthError::Kind::Service && answer.error().status == 401) {
            auto forgetting = forgetClientToken();
            co_await forgetting;
            if (!self) co_return;
            applyClient(std::nullopt);
            setLoaded();
            co_return;
        }
        authLogger().info(QStringLiteral("Couldn't load the stored session (%1); retrying in %2 s")
                          .arg(Log::priv(describe(answer.error())))
                          .arg(std::chrono::duration_cast<std::chrono::seconds>(delay).count()));
        auto sleeping = m_options.sleep(delay, m_lifetime);
        const bool slept = co_await sleeping;
        // False from the sleep means that it was cancelled, so the loop ends without marking the
        // state as loaded.
        if (!self || !slept) co_return;
        // The waits run 2, 4, 8, 16, 32 and then 60 s, where they stay.
        delay = std::min<std::chrono::nanoseconds>(delay * 2, kLongestRetry);
    }
}

// Sends one request and sorts the outcome: no HTTP answer is a Transport error, a status outside
// 200 to 299 a Service error, and a success whose body is no JSON object a BadAnswer. `form` goes
// out with POST only; `query` goes with every verb.
QCoro::Task<AuthResult<AuthClient::Answer>> AuthClient::send(QByteArray verb, QStringList path, FormFields form,
                                                             FormFields query) {
    if (!m_origin) co_return tl::unexpected(AuthError::notConfigured());
    QPointer<AuthClient> self(this);

    QUrl url = *m_origin;
    QString encodedPath;
    // Each segment is encoded by itself, so a slash inside an id becomes %2F and can't add a path
    // level. StrictMode below takes the result as already encoded.
    for (const QString& segment : path) encodedPath += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    url.setPath(encodedPath, QUrl::StrictMode);
    query.prepend({QStringLiteral("_is_native"), QStringLiteral("true")});
    url.setQuery(QString::fromLatin1(auth::formBody(query)), QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setRawHeader("Clerk-API-Version", auth::kApiVersion);
    if (!m_clientToken.isEmpty()) request.setRawHeader("Authorization", m_clientToken.toLatin1());
    // With redirects left unfollowed, the Authorization header goes to no other address. A 3xx
    // answer fails the status check below as a Service error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QByteArray body;
    if (verb == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        body = auth::formBody(form);
    }
    // The network deletes its replies when it goes, which this request can
    // outlive while it waits on the store or the parser.
    const QPointer<QNetworkReply> reply = m_options.network->sendCustomRequest(request, verb, body);
    // Covers each return from here on, including those after the client is gone.
    const auto release = qScopeGuard([reply] {
        if (reply) reply->deleteLater();
    });
    const auto received = co_await receiveCapped(reply, m_options.requestTimeout);
    if (!self || !reply) co_return tl::unexpected(AuthError{.kind = AuthError::Kind::Transport});
    if (!received) co_return tl::unexpected(received.error());

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came. A 4xx or 5xx has one and goes on, because its body
    // holds the service's error texts.
    if (!statusAttribute.isValid())
        co_return tl::unexpected(AuthError{.kind = AuthError::Kind::Transport, .transportText = reply->errorString()});
    const int status = statusAttribute.toInt();

    const QByteArray issuedHeader = reply->rawHeader("Authorization");
    // Refused before anything of the answer is kept: its client record would
    // be a sign-in without a token to keep it.
    if (issuedHeader.size() > kMaxAuthTokenChars) {
        authLogger().error(QStringLiteral("Refused a client token of %1 characters").arg(issuedHeader.size()));
        co_return tl::unexpected(AuthError{.kind = AuthError::Kind::TokenTooLong, .status = status});
    }
    const QString issued = QString::fromLatin1(issuedHeader);
    // Runs before the status check, so a token issued with a failing answer is taken too. A
    // missing or unusable one leaves the current token in place.
    if (isUsableToken(issued) && issued != m_clientToken) {
        // Changed in memory before the wait on the store, so requests sent meanwhile already carry
        // the new token. If the write fails, the token still serves for this run.
        m_clientToken = issued;
        auto writing = m_options.secrets->write(kClientTokenKey, issued);
        const auto written = co_await writing;
        if (!self) co_return tl::unexpected(AuthError{.kind = AuthError::Kind::Transport});
        if (!written) authLogger().error(QStringLiteral("Couldn't store the sign-in: %1").arg(Log::priv(written.error())));
    }

    auto parsing = invokeOn<QJsonDocument>(m_answerParser.get(), [bytes = *received] { return QJsonDocument::fromJson(bytes); });
    const QJsonDocument document = co_await parsing;
    if (!self) co_return tl::unexpected(AuthError{.kind = AuthError::Kind::Transport});
    const QJsonObject object = document.object();
    // The status is judged before the shape of the body, so an HTML error page with a 502 is
    // reported as a 502 and not as a bad answer.
    if (status < 200 || status > 299) co_return tl::unexpected(serviceError(status, object));
    if (!document.isObject()) co_return tl::unexpected(badAnswer(status));
    // Applied before the caller resumes, so whoever awaits an operation already sees the session
    // it led to.
    if (object.value(QLatin1StringView("client")).isObject())
        applyClient(readClient(object.value(QLatin1StringView("client")).toObject()));
    co_return Answer{object};
}

// Leaves m_client alone: callers follow up with applyClient(std::nullopt), which ends the session
// and emits the signals.
QCoro::Task<> AuthClient::forgetClientToken() {
    QPointer<AuthClient> self(this);
    // Memory is cleared before the wait on the store, so a request sent meanwhile carries no
    // token. A failed removal is only logged.
    m_clientToken.clear();
    m_tokens.clear();
    auto removing = m_options.secrets->remove(kClientTokenKey);
    const auto removed = co_await removing;
    if (self && !removed)
        authLogger().error(QStringLiteral("Couldn't remove the stored sign-in: %1").arg(Log::priv(removed.error())));
}

// Replaces the whole record. The old session and user are read first, so the signals go out only
// on a real change, and after m_client and the token cache are up to date for their listeners.
void AuthClient::applyClient(std::optional<ClientRecord> client) {
    const auto sessionBefore = currentSession();
    const auto userBefore = currentUser();
    m_client = std::move(client);
    const auto session = currentSession();
    if (!session) {
        m_tokens.clear();
    } else {
        // The slash belongs to the prefix: for session "s1" it keeps "s1/" and "s1/org", but not
        // "s10/org".
        const QString prefix = session->id + QLatin1Char('/');
        m_tokens.removeIf([&](const auto& entry) { return !entry.key().startsWith(prefix); });
    }
    if (session != sessionBefore) emit currentSessionChanged();
    if (currentUser() != userBefore) emit currentUserChanged();
}

// The common path of the sign-in steps. A client record that came with the answer has been applied
// by send() by the time the sign-in record is returned.
QCoro::Task<AuthResult<SignInRecord>> AuthClient::signInCall(QStringList path, FormFields form) {
    auto sending = send("POST", std::move(path), std::move(form));
    const auto answer = co_await sending;
    if (!answer) co_return tl::unexpected(answer.error());
    const auto record = readSignIn(payload(answer->body).toObject());
    // Answer keeps no status, so 200 stands here for whichever success status came.
    if (!record) co_return tl::unexpected(badAnswer(200));
    co_return *record;
}

QCoro::Task<AuthResult<SignInRecord>> AuthClient::signInWithPassword(QString identifier, QString password) {
    auto call = signInCall({QStringLiteral("v1"), QStringLiteral("client"), QStringLiteral("sign_ins")},
                           {{QStringLiteral("strategy"), QStringLiteral("password")},
                            {QStringLiteral("identifier"), identifier},
                            {QStringLiteral("password"), password}});
    co_return co_await call;
}

// The email address id comes from the record's own first factors, so `signIn` should be the one an
// earlier step returned.
QCoro::Task<AuthResult<SignInRecord>> AuthClient::prepareFirstFactorEmailCode(SignInRecord signIn) {
    auto call = signInCall({QStringLiteral("v1"), QStringLiteral("client"), QStringLiteral("sign_ins"), signIn.id,
                            QStringLiteral("prepare_first_factor")},
                           codeTarget(signIn.supportedFirstFactors, QStringLiteral("email_code")));
    co_return co_await call;
}

QCoro::Task<AuthResult<SignInRecord>> AuthClient::attemptFirstFactorEmailCode(SignInRecord signIn, QString code) {
    auto call = signInCall({QStringLiteral("v1"), QStringLiteral("client"), QStringLiteral("sign_ins"), signIn.id,
                            QStringLiteral("attempt_first_factor")},
                           {{QStringLiteral("strategy"), QStringLiteral("email_code")}, {QStringLiteral("code"), code}});
    co_return co_await call;
}

// Looks through the second factors, where the strategy named by `kind` decides whether an email
// address id or a phone number id goes along.
QCoro::Task<AuthResult<SignInRecord>> AuthClient::prepareSecondFactor(SignInRecord signIn, SecondFactorKind kind) {
    auto call = signInCall({QStringLiteral("v1"), QStringLiteral("client"), QStringLiteral("sign_ins"), signIn.id,
                            QStringLiteral("prepare_second_factor")},
                           codeTarget(signIn.supportedSecondFactors, toWire(kind)));
    co_return co_await call;
}

// Needs no address or number id: the sign-in id in the path, the strategy and the code are all it
// sends.
QCoro::Task<AuthResult<SignInRecord>> AuthClient::attemptSecondFactor(SignInRecord signIn, SecondFactorKind kind, QString code) {
    auto call = signInCall({QStringLiteral("v1"), QStringLiteral("client"), QStringLiteral("sign_ins"), signIn.id,
                            QStringLiteral("attempt_second_factor")},
                           {{QStringLiteral("strategy"), toWire(kind)}, {QStringLiteral("code"), code}});
    co_return co_await call;
}

QCoro::Task<AuthResult<QList<OrganizationMembership>>> AuthClient::organizationMemberships(int page, int pageSize) {
    // Pages count from 1: page 3 of 20 starts at offset 40. Page 0 or a negative one gives the
    // first page.
    const int offset = std::max(0, page - 1) * pageSize;
    auto sending =
        send("GET", {QStringLiteral("v1"), QStringLiteral("me"), QStringLiteral("organization_memberships")}, {},
             {{QStringLiteral("offset"), QString::number(offset)}, {QStringLiteral("limit"), QString::number(pageSize)}});
    const auto answer = co_await sending;
    if (!answer) co_return tl::unexpected(answer.error());
    const QJsonValue data = payload(answer->body).toObject().value(QLatin1StringView("data"));
    if (!data.isArray()) co_return tl::unexpected(badAnswer(200));
    QList<OrganizationMembership> memberships;
    // An entry that can't be read is skipped, so the list can be shorter than the page the service
    // sent.
    for (const QJsonValue& item : data.toArray())
        if (auto membership = readMembership(item.toObject())) memberships.append(*membership);
    co_return memberships;
}

QCoro::Task<AuthResult<void>> AuthClient::setActiveOrganization(QString sessionID, QString organizationID) {
    QPointer<AuthClient> self(this);
    auto sending = send(
        "POST", {QStringLiteral("v1"), QStringLiteral("client"), QStringLiteral("sessions"), sessionID, QStringLiteral("touch")},
        {{QStringLiteral("active_organization_id"), organizationID}});
    const auto answer = co_await sending;
    // On failure the cached tokens stay, as no switch was confirmed.
    if (!answer) co_return tl::unexpected(answer.error());
    // The next REST request must carry the organisation.
    if (self) m_tokens.clear();
    co_return {};
}

// Tries three things in order: a cached token that is still fresh, a running request for the same
// key, and a request of its own. No session is a success without a value, not an error.
QCoro::Task<AuthResult<std::optional<QString>>> AuthClient::sessionToken() {
    QPointer<AuthClient> self(this);
    const auto session = currentSession();
    if (!session) co_return std::optional<QString>();
    // Session "s1" in organisation "o1" gives "s1/o1", and "s1/" without one. fetchToken() builds
    // the same key when it fills the cache, and applyClient() relies on the part before the slash.
    const QString key = session->id + QLatin1Char('/') + session->lastActiveOrganizationID.value_or(QString());
    const auto cached = m_tokens.constFind(key);
    if (cached != m_tokens.cend() && m_options.now() < cached->expiresAt.addSecs(-kTokenExpiryBuffer.count()))
        co_return std::optional(cached->jwt);

    // The shared pointer keeps the fetch alive for this caller after it has left the hash.
    std::shared_ptr<TokenFetch> fetch = m_tokenFetches.value(key);
    if (fetch) {
        co_await qCoro(fetch.get(), &TokenFetch::done);
    } else {
        fetch = std::make_shared<TokenFetch>();
        // Entered before the wait, so callers that come while the request runs find it and join.
        m_tokenFetches.insert(key, fetch);
        auto fetching = fetchToken(session->id, session->lastActiveOrganizationID);
        fetch->result = co_await fetching;
        // Removed before done() goes out: a later caller must not join a fetch whose signal has
        // already passed, as it would wait for good. This also lets the next call try again after
        // a failure.
        if (self) m_tokenFetches.remove(key);
        // Emitted even if the client is gone, so that the waiters resume; from there on they touch
        // only the fetch.
        emit fetch->done();
    }
    if (!fetch->result) co_return tl::unexpected(fetch->result.error());
    co_return std::optional(*fetch->result);
}

// Requests a new token and caches it. Its failures can change the shared state as well: an ended
// session reloads the client record, and an overlong token signs out.
QCoro::Task<AuthResult<QString>> AuthClient::fetchToken(QString sessionID, std::optional<QString> organizationID) {
    QPointer<AuthClient> self(this);
    FormFields form;
    if (organizationID) form.append({QStringLiteral("organization_id"), *organizationID});
    auto sending = send(
        "POST", {QStringLiteral("v1"), QStringLiteral("client"), QStringLiteral("sessions"), sessionID, QStringLiteral("tokens")},
        form);
    const auto answer = co_await sending;
    if (!self) co_return tl::unexpected(AuthError{.kind = AuthError::Kind::Transport});
    if (!answer) {
        if (isEndedSession(answer.error())) {
            // The session ended elsewhere: the client record tells what is left.
            auto reloading = send("GET", {QStringLiteral("v1"), QStringLiteral("client")});
            const auto reloaded = co_await reloading;
            if (self && reloaded) {
                const QJsonValue client = payload(reloaded->body);
                // If the reloaded record has no such session any more, this drops its cached
                // tokens and tells the listeners.
                applyClient(client.isObject() ? readClient(client.toObject()) : std::nullopt);
            } else if (self && reloaded.error().kind == AuthError::Kind::Service && reloaded.error().status == 401) {
                auto forgetting = forgetClientToken();
                co_await forgetting;
                if (self) applyClient(std::nullopt);
            }
        }
        // The caller gets the error of the token request, whatever the reload brought.
        co_return tl::unexpected(answer.error());
    }
    const QString jwt = payload(answer->body).toObject().value(QLatin1StringView("jwt")).toString();
    if (jwt.isEmpty()) co_return tl::unexpected(badAnswer(200));
    // It would go out as a header with every backend request. Without a
    // usable token the session serves nothing: end it here and say why.
    if (jwt.size() > kMaxAuthTokenChars) {
        authLogger().error(QStringLiteral("Refused a session token of %1 characters; signing out").arg(jwt.size()));
        const AuthError refused{.kind = AuthError::Kind::TokenTooLong, .status = 200};
        // Set before applyClient(), whose signals can lead a listener to call takeRefusal().
        m_refusal = describe(refused);
        auto forgetting = forgetClientToken();
        co_await forgetting;
        if (self) applyClient(std::nullopt);
        co_return tl::unexpected(refused);
    }
    // A token whose expiry can't be read is still returned but not cached, so the next call
    // requests another.
    if (const auto expiry = auth::jwtExpiry(jwt))
        m_tokens.insert(sessionID + QLatin1Char('/') + organizationID.value_or(QString()), {jwt, *expiry});
    co_return jwt;
}

// The request goes first because it needs the client token that is dropped next. Its error is
// returned only after the local state is cleared.
QCoro::Task<AuthResult<void>> AuthClient::signOut() {
    QPointer<AuthClient> self(this);
    auto sending = send("DELETE", {QStringLiteral("v1"), QStringLiteral("client"), QStringLiteral("sessions")});
    const auto answer = co_await sending;
    if (!self) co_return tl::unexpected(AuthError{.kind = AuthError::Kind::Transport});
    auto forgetting = forgetClientToken();
    co_await forgetting;
    if (self) applyClient(std::nullopt);
    if (!answer) co_return tl::unexpected(answer.error());
    co_return {};
}

void AuthClient::requestSignOut() {
    // The pointer is passed as a parameter, which the coroutine's frame keeps. A capture would
    // live in the lambda object, which is gone once this statement ends.
    startDetached([](QPointer<AuthClient> client) -> QCoro::Task<> {
        if (!client) co_return;
        auto signingOut = client->signOut();
        const auto result = co_await signingOut;
        if (!result)
            authLogger().error(QStringLiteral("Sign-out didn't reach the service: %1").arg(Log::priv(describe(result.error()))));
    }(this));
}

namespace {

// Checks the pointer again, since the client can go away between the request to run here and the
// run itself.
QCoro::Task<AuthResult<std::optional<QString>>> currentToken(QPointer<AuthClient> client) {
    if (!client) co_return std::optional<QString>();
    auto asking = client->sessionToken();
    co_return co_await asking;
}

// Asks on the client's thread; any failure is no token.
QCoro::Task<std::optional<QString>> tokenOrNone(QPointer<AuthClient> client) {
    if (!client) co_return std::nullopt;
    auto asking = runOn<AuthResult<std::optional<QString>>>(client.data(), [client] { return currentToken(client); });
    const auto token = co_await asking;
    // A failed request and a missing session look the same from here on: no token.
    co_return token ? *token : std::nullopt;
}

}  // namespace

// Holds the client weakly, so the provider may outlive it and then yields no token.
std::function<QCoro::Task<std::optional<QString>>()> sessionTokenProvider(AuthClient& client) {
    return [target = QPointer<AuthClient>(&client)] { return tokenOrNone(target); };
}

}  // namespace tx

#include "AuthClient.moc"
