#pragma once

#include "Core/Clocks.h"
#include "Core/SerialExecutor.h"
#include "Platform/Auth/AuthError.h"
#include "Platform/Auth/AuthRecords.h"
#include "Platform/Auth/AuthState.h"
#include "Platform/Auth/FrontendApi.h"
#include "Platform/Auth/SecretStore.h"

#include <QHash>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>
#include <tl/expected.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace tx {

template <typename T>
using AuthResult = tl::expected<T, AuthError>;

// Our client of the authentication service's Frontend API, as a native
// client: the service's client token travels in the Authorization header and
// is kept in the secret store between runs. Lives on the GUI thread; every
// operation runs and resumes there. Each answer's client record updates the
// shared state before the operation returns.
class AuthClient final : public AuthStateProviding {
    Q_OBJECT
public:
    struct Options {
        QString publishableKey;
        QNetworkAccessManager* network = nullptr;
        SecretStore* secrets = nullptr;
        WallClock now = systemWallClock();    // token expiry
        SleepFunction sleep = systemSleep();  // load retries
        std::chrono::milliseconds requestTimeout{30000};  // for each whole request
    };

    explicit AuthClient(Options options, QObject* parent = nullptr);
    ~AuthClient() override;

    // Loads the stored session: with no stored client token at once (signed
    // out); otherwise when the service answers. Call once.
    void start();

    bool isConfigured() const { return m_origin.has_value(); }
    bool isLoaded() const override { return m_loaded; }
    std::optional<AuthUser> currentUser() const override;
    std::optional<AuthSession> currentSession() const;

    // Sign-in.
    QCoro::Task<AuthResult<SignInRecord>> signInWithPassword(QString identifier, QString password);
    QCoro::Task<AuthResult<SignInRecord>> prepareFirstFactorEmailCode(SignInRecord signIn);
    QCoro::Task<AuthResult<SignInRecord>> attemptFirstFactorEmailCode(SignInRecord signIn, QString code);
    // Sends a code for PhoneCode or EmailCode.
    QCoro::Task<AuthResult<SignInRecord>> prepareSecondFactor(SignInRecord signIn, SecondFactorKind kind);
    QCoro::Task<AuthResult<SignInRecord>> attemptSecondFactor(SignInRecord signIn, SecondFactorKind kind, QString code);

    // Signed-in user and session.
    QCoro::Task<AuthResult<QList<OrganizationMembership>>> organizationMemberships(int page, int pageSize);
    QCoro::Task<AuthResult<void>> setActiveOrganization(QString sessionID, QString organizationID);
    // The current session's token, none without a session. Cached per
    // session and organisation until 10 s before it expires; concurrent
    // callers share one request.
    QCoro::Task<AuthResult<std::optional<QString>>> sessionToken();
    // Ends every session. The local session and the stored token are gone
    // afterwards even when the service could not be reached.
    QCoro::Task<AuthResult<void>> signOut();

    void requestSignOut() override;

    // Why the client last signed itself out, once: a session whose token it
    // had to refuse. The sign-in screen shows it.
    std::optional<QString> takeRefusal() { return std::exchange(m_refusal, std::nullopt); }

signals:
    void currentSessionChanged();

private:
    struct Answer {
        QJsonObject body;
    };
    struct TokenFetch;

    QCoro::Task<> load();
    QCoro::Task<AuthResult<Answer>> send(QByteArray verb, QStringList path, auth::FormFields form = {},
                                         auth::FormFields query = {});
    QCoro::Task<AuthResult<SignInRecord>> signInCall(QStringList path, auth::FormFields form);
    QCoro::Task<AuthResult<QString>> fetchToken(QString sessionID, std::optional<QString> organizationID);
    // Drops the client token here and in the secret store.
    QCoro::Task<> forgetClientToken();
    void applyClient(std::optional<ClientRecord> client);
    void setLoaded();

    Options m_options;
    std::optional<QUrl> m_origin;
    QString m_clientToken;
    std::optional<ClientRecord> m_client;
    bool m_loaded = false;
    bool m_started = false;
    std::optional<QString> m_refusal;
    CancelToken m_lifetime;  // cancelled when the client goes away: ends the load retries
    // Answers are parsed off the GUI thread: one near the size cap takes long
    // enough to stall the window. The parser lives on the thread and goes
    // after the thread has stopped.
    std::unique_ptr<QObject> m_answerParser;
    ExecutorThread m_answerThread{"auth-answers"};

    struct CachedToken {
        QString jwt;
        QDateTime expiresAt;
    };
    QHash<QString, CachedToken> m_tokens;                        // by session and organisation
    QHash<QString, std::shared_ptr<TokenFetch>> m_tokenFetches;  // running requests, same keys
};

// The session-token provider of the REST client: the current session's
// token, none without a session or when the token request fails.
std::function<QCoro::Task<std::optional<QString>>()> sessionTokenProvider(AuthClient& client);

}  // namespace tx
