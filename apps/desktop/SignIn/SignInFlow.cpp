/*
 * Takes a user from email and password through an optional emailed code and second factor to an
 * active organization. Each action updates the visible state first and then starts a coroutine on
 * copies of the input; the status in the server's reply picks the next step. The latest sign-in
 * record is kept between steps, and the verification and resend actions do nothing without one.
 * Coroutines reach the flow and the client through guarded pointers and test them again after
 * waiting, because either may be destroyed meanwhile.
 */
#include "SignIn/SignInFlow.h"

#include "Core/Logging.h"
#include "Core/SerialExecutor.h"
#include "Design/BundledFontRegistrar.h"
#include "Design/DesignTokens.h"
#include "Design/SymbolTable.h"

#include <ctime>

namespace tx {
namespace {

using namespace std::chrono_literals;

const Logger& logger() {
    static const Logger log("sign-in");
    return log;
}

const QString kEmailRejected = QStringLiteral("Enter your full work email address, not a username.");
const QString kUnexpectedState = QStringLiteral("Unexpected sign-in state. Please try again.");
const QString kVerificationFailed = QStringLiteral("Verification failed. Please try again.");
const QString kUserDidNotLoad = QStringLiteral("Sign-in completed but the user record didn't load. Try signing out and back in.");
// Ends in a colon and a space because the error's description is appended to it.
const QString kActivationFailed = QStringLiteral("Couldn't activate your organization: ");

SecondFactorKind wireKind(SignInFlow::SecondFactor kind) {
    switch (kind) {
        case SignInFlow::SecondFactor::PhoneCode: return SecondFactorKind::PhoneCode;
        case SignInFlow::SecondFactor::EmailCode: return SecondFactorKind::EmailCode;
        case SignInFlow::SecondFactor::AuthenticatorApp: return SecondFactorKind::Totp;
        case SignInFlow::SecondFactor::BackupCode: return SecondFactorKind::BackupCode;
    }
    // Reached only by a value outside the enumeration, since each named kind returns above.
    return SecondFactorKind::Totp;
}

// Sets `member`; true when the value changed.
template <typename T>
bool assign(T& member, const T& value) {
    // The setters emit only when this returns true, so a handler that writes the same value back
    // does not set off another round of signals.
    if (member == value) return false;
    member = value;
    return true;
}

}  // namespace

// Time spent suspended counts towards a deadline built on this clock. A wait may therefore have
// expired when the machine wakes, and awaitNonNil then makes its one last fetch.
std::chrono::nanoseconds bootTime() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

SignInFlow::SignInFlow(QObject* parent) : QObject(parent) {}

void SignInFlow::setClient(AuthClient* client) {
    // Setting the same client again returns here, so its refusal is asked for once per change of
    // client.
    if (m_client == client) return;
    m_client = client;
    // A session the client had to end shows why on the screen that follows.
    if (client)
        if (auto refusal = client->takeRefusal()) setError(*refusal);
    emit clientChanged();
}

// An object of another type casts to null, which clears the client.
void SignInFlow::setClientObject(QObject* client) { setClient(qobject_cast<AuthClient*>(client)); }

void SignInFlow::setEmail(const QString& email) {
    if (assign(m_email, email)) emit emailChanged();
}
void SignInFlow::setPassword(const QString& password) {
    if (assign(m_password, password)) emit passwordChanged();
}
void SignInFlow::setVerificationCode(const QString& code) {
    if (assign(m_verificationCode, code)) emit verificationCodeChanged();
}
void SignInFlow::setLoading(bool loading) {
    if (assign(m_isLoading, loading)) emit isLoadingChanged();
}
void SignInFlow::setError(std::optional<QString> message) {
    if (assign(m_errorMessage, message)) emit errorMessageChanged();
}
void SignInFlow::setNeedsVerification(bool needs) {
    if (assign(m_needsVerification, needs)) emit needsVerificationChanged();
}
void SignInFlow::setNeedsSecondFactor(bool needs) {
    if (assign(m_needsSecondFactor, needs)) emit needsSecondFactorChanged();
}
void SignInFlow::setSecondFactorType(SecondFactor kind) {
    if (assign(m_secondFactorType, kind)) emit secondFactorTypeChanged();
}

QString SignInFlow::promptFor(SecondFactor kind) {
    switch (kind) {
        case SecondFactor::PhoneCode: return QStringLiteral("Enter the code we sent to your phone");
        case SecondFactor::EmailCode: return QStringLiteral("Enter the code we sent to your email");
        case SecondFactor::AuthenticatorApp: return QStringLiteral("Enter the 6-digit code from your authenticator app");
        case SecondFactor::BackupCode: return QStringLiteral("Enter one of your backup codes");
    }
    return {};
}

// Picks by the fixed preference below, not by the order the server lists: phone_code followed by
// totp gives the authenticator app. Unknown strategies are skipped, and a list with no known one
// falls back to the authenticator app.
SignInFlow::SecondFactor SignInFlow::chooseSecondFactor(const QList<SignInFactor>& factors) {
    QList<SecondFactor> offered;
    for (const SignInFactor& factor : factors) {
        if (factor.strategy == QLatin1StringView("phone_code")) offered.append(SecondFactor::PhoneCode);
        if (factor.strategy == QLatin1StringView("email_code")) offered.append(SecondFactor::EmailCode);
        if (factor.strategy == QLatin1StringView("totp")) offered.append(SecondFactor::AuthenticatorApp);
        if (factor.strategy == QLatin1StringView("backup_code")) offered.append(SecondFactor::BackupCode);
    }
    for (SecondFactor preferred :
         {SecondFactor::AuthenticatorApp, SecondFactor::PhoneCode, SecondFactor::EmailCode, SecondFactor::BackupCode})
        if (offered.contains(preferred)) return preferred;
    return SecondFactor::AuthenticatorApp;
}

// Expects text already trimmed at both ends. It catches usernames rather than proving an address:
// "a@b" passes, while "ab", "@b", "a@" and "a b@c" fail.
bool SignInFlow::isAcceptableEmail(const QString& trimmed) {
    const auto at = QLatin1Char('@');
    return trimmed.contains(at) && !trimmed.startsWith(at) && !trimmed.endsWith(at) &&
           std::none_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace(); });
}

// --- actions ------------------------------------------------------------

void SignInFlow::performSignIn() { startDetached(signInTask()); }
void SignInFlow::performVerification() { startDetached(verificationTask()); }
void SignInFlow::performSecondFactorVerification() { startDetached(secondFactorVerificationTask()); }
void SignInFlow::resendCode() { startDetached(resendTask()); }

// The email, password and sign-in record stay, so the user returns to a filled-in form.
void SignInFlow::backFromCode() {
    setNeedsVerification(false);
    setVerificationCode({});
    setError(std::nullopt);
}

void SignInFlow::backFromSecondFactor() {
    setNeedsSecondFactor(false);
    setVerificationCode({});
    setError(std::nullopt);
}

// Not a coroutine itself: the check, the loading flag and the cleared error take effect during the
// call, before the task is returned.
QCoro::Task<> SignInFlow::signInTask() {
    const QString trimmed = m_email.trimmed();
    if (!isAcceptableEmail(trimmed)) {
        setError(kEmailRejected);
        // The caller still needs a task, so it gets one with nothing to do. The lambda captures
        // nothing, because captures would die with the temporary lambda and not with its
        // coroutine.
        return []() -> QCoro::Task<> { co_return; }();
    }
    // Writes the trimmed address back so that the field shows what is sent.
    setEmail(trimmed);
    setLoading(true);
    setError(std::nullopt);
    // Email and password go in by value, so typing during the request does not change it.
    return runSignIn(this, m_client, m_waitClock, trimmed, m_password);
}

QCoro::Task<> SignInFlow::verificationTask() {
    // Without a record there is nothing to verify, and the loading flag must not be raised because
    // no step would lower it.
    if (!m_signIn) return []() -> QCoro::Task<> { co_return; }();
    setLoading(true);
    setError(std::nullopt);
    return runVerification(this, m_client, m_waitClock, Factor::First, *m_signIn, m_secondFactorType, m_verificationCode);
}

QCoro::Task<> SignInFlow::secondFactorVerificationTask() {
    if (!m_signIn) return []() -> QCoro::Task<> { co_return; }();
    setLoading(true);
    setError(std::nullopt);
    // Only a backup code is trimmed here; the other kinds are sent exactly as stored.
    const QString code = m_secondFactorType == SecondFactor::BackupCode ? m_verificationCode.trimmed() : m_verificationCode;
    return runVerification(this, m_client, m_waitClock, Factor::Second, *m_signIn, m_secondFactorType, code);
}

QCoro::Task<> SignInFlow::resendTask() {
    if (!m_signIn) co_return;
    setError(std::nullopt);
    // This one is a coroutine on the object itself, so after the await below it may touch members
    // only through self.
    QPointer<SignInFlow> self(this);
    QPointer<AuthClient> client = m_client;
    if (!client) co_return;
    auto sending = client->prepareFirstFactorEmailCode(*m_signIn);
    const auto record = co_await sending;
    if (!self) co_return;
    // The reply replaces the stored record, so the next verification attempt uses the newest one.
    if (record)
        self->m_signIn = *record;
    else
        self->setError(describe(record.error()));
}

// --- steps ----------------------------------------------------------------

QCoro::Task<> SignInFlow::runSignIn(QPointer<SignInFlow> self, QPointer<AuthClient> client, WaitClock clock, QString email,
                                    QString password) {
    // Without a client no request is made and only the loading flag is lowered.
    if (client) {
        auto signingIn = client->signInWithPassword(email, password);
        const auto record = co_await signingIn;
        if (!record) {
            if (self) self->setError(describe(record.error()));
        } else {
            // Stored before the branch, because verificationTask and resendTask need it once the
            // code step shows.
            if (self) self->m_signIn = *record;
            switch (record->status) {
                case SignInStatus::Complete: {
                    // Awaited inside this step, so the loading flag stays up until activation has
                    // ended. It continues even if the flow is gone, since the work needs only the
                    // client.
                    auto activating = activateOrganizationIfNeeded(self, client, clock);
                    co_await activating;
                    break;
                }
                case SignInStatus::NeedsFirstFactor:
                    if (self) self->setNeedsVerification(true);
                    break;
                case SignInStatus::NeedsSecondFactor: {
                    auto preparing = prepareSecondFactor(self, client, *record);
                    co_await preparing;
                    break;
                }
                default:
                    if (self) self->setError(kUnexpectedState);
            }
        }
    }
    // The branches above all come together here, success or failure, so a new branch should not
    // return early or the loading flag would stay up.
    if (self) self->setLoading(false);
}

// Reached from a password sign-in and from an accepted first-factor code. It stores the record and
// the chosen kind first, so the prompt and the later verification agree on them.
QCoro::Task<> SignInFlow::prepareSecondFactor(QPointer<SignInFlow> self, QPointer<AuthClient> client, SignInRecord from) {
    const SecondFactor kind = chooseSecondFactor(from.supportedSecondFactors);
    if (self) {
        self->m_signIn = from;
        self->setSecondFactorType(kind);
    }
    // These two kinds need no message sent to the user, so the step can open at once.
    if (kind == SecondFactor::AuthenticatorApp || kind == SecondFactor::BackupCode) {
        if (self) self->setNeedsSecondFactor(true);
        co_return;
    }
    if (!client) co_return;
    // Phone and email codes have to be sent first. The second-factor step opens only after that
    // succeeds; a failure leaves the current step in place with the error.
    auto sending = client->prepareSecondFactor(from, wireKind(kind));
    const auto record = co_await sending;
    if (!self) co_return;
    if (!record) {
        self->setError(describe(record.error()));
        co_return;
    }
    self->m_signIn = *record;
    self->setNeedsSecondFactor(true);
}

// Serves both factors: factor picks the request and decides whether a second factor may still
// follow. The record, kind and code are copies taken when the action started, so later edits do
// not affect the attempt.
QCoro::Task<> SignInFlow::runVerification(QPointer<SignInFlow> self, QPointer<AuthClient> client, WaitClock clock, Factor factor,
                                          SignInRecord signIn, SecondFactor kind, QString code) {
    if (client) {
        auto attempting = factor == Factor::First ? client->attemptFirstFactorEmailCode(signIn, code)
                                                  : client->attemptSecondFactor(signIn, wireKind(kind), code);
        const auto record = co_await attempting;
        if (!record) {
            if (self) self->setError(describe(record.error()));
        } else if (record->status == SignInStatus::Complete) {
            auto activating = activateOrganizationIfNeeded(self, client, clock);
            co_await activating;
        } else if (factor == Factor::First && record->status == SignInStatus::NeedsSecondFactor) {
            // The code was accepted: go on to the second factor as a password sign-in does.
            if (self) self->setVerificationCode({});
            // Works from the record in this reply, which carries the second factors to choose
            // from.
            auto preparing = prepareSecondFactor(self, client, *record);
            co_await preparing;
        } else if (self) {
            // Takes any other status, including a request for a second factor in reply to a
            // second-factor attempt.
            self->setError(kVerificationFailed);
        }
    }
    if (self) self->setLoading(false);
}

// Waits for the user record, finds the first organization membership, and makes that organization
// active for the current session. A missing membership or session ends it quietly with the sign-in
// left as it is, while failed requests set an error message.
QCoro::Task<> SignInFlow::activateOrganizationIfNeeded(QPointer<SignInFlow> self, QPointer<AuthClient> client, WaitClock clock) {
    // Captures by reference are fine across the awaits, because the lambda and self both live in
    // this coroutine's frame.
    const auto fail = [&](const QString& message) {
        if (self) self->setError(message);
    };
    // The user may appear some time after the sign-in completes. Polling every 50 ms for 5 s makes
    // about 100 tries plus the last one; if the client is destroyed, the fetch gives nothing until
    // the deadline.
    auto waiting = awaitNonNil<AuthUser>(
        5s, 50ms, [client]() -> std::optional<AuthUser> { return client ? client->currentUser() : std::nullopt; }, clock);
    const auto user = co_await waiting;
    if (!user) {
        // Only the timeout is shown; a cancelled wait ends without a message.
        if (std::holds_alternative<WaitTimeoutError>(user.error())) fail(kUserDidNotLoad);
        co_return;
    }
    if (!client) co_return;

    std::optional<OrganizationMembership> membership;
    // Memberships already on the user record save a request. An absent list and an empty one are
    // treated alike and lead to the fetch below.
    if (user->organizationMemberships && !user->organizationMemberships->isEmpty()) {
        membership = user->organizationMemberships->first();
    } else {
        auto fetching = client->organizationMemberships(1, 20);
        const auto page = co_await fetching;
        if (!page) {
            fail(kActivationFailed + describe(page.error()));
            co_return;
        }
        if (!page->isEmpty()) membership = page->first();
    }
    // The client is tested again because the fetch above may have suspended this coroutine.
    if (!membership || !client) co_return;
    const auto session = client->currentSession();
    if (!session) co_return;

    auto activating = client->setActiveOrganization(session->id, membership->organizationID);
    const auto activated = co_await activating;
    if (!activated) {
        // The screen is usually gone by now; the log keeps the failure from going unseen.
        logger().error(QStringLiteral("Couldn't activate the organization: %1").arg(Log::priv(describe(activated.error()))));
        fail(kActivationFailed + describe(activated.error()));
    }
}

// Prepares the sign-in text fonts and the symbol font in two calls, since the symbols are drawn
// from code points in the symbol table and not from the sample text.
void prepareSignInFonts() {
    using namespace TalvoranexFonts;
    BundledFontRegistrar::prepare({warmSignInTitle(), warmSignInSubtitle(), warmSignInFieldValue(), warmSignInButton(),
                                   warmSignInFooter(), warmSignInFooterLink()},
                                  QStringLiteral("Sign in to Talvoranex"));
    QFont symbols(design::symbolFontFamily());
    design::setPixelSize(symbols, TalvoranexMetrics::warmSignInFieldGlyphSize);
    QString glyphs;
    for (const auto* name : {u"envelope", u"lock"})
        if (const auto glyph = design::symbolGlyph(name)) glyphs += QChar(*glyph);
    // Names without an entry in the symbol table were skipped above, so the text holds only glyphs
    // the table knows.
    BundledFontRegistrar::prepare({symbols}, glyphs);
}

}  // namespace tx
