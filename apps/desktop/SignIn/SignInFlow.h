#pragma once

#include "Platform/Auth/AuthClient.h"
#include "SignIn/AwaitNonNil.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tx {

// The state and operations of the sign-in screen: from a work e-mail address
// and a password, through a first-factor code or a second factor, to a
// signed-in session whose organisation is then activated. GUI thread only.
//
// The asynchronous operations run to their end even when the screen (and
// this model with it) is gone: they finish against the authentication
// client, and what they would write here is dropped.
class SignInFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* client READ clientObject WRITE setClientObject NOTIFY clientChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString verificationCode READ verificationCode WRITE setVerificationCode NOTIFY verificationCodeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Empty while there is no error text.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool needsVerification READ needsVerification NOTIFY needsVerificationChanged)
    Q_PROPERTY(bool needsSecondFactor READ needsSecondFactor NOTIFY needsSecondFactorChanged)
    Q_PROPERTY(SecondFactor secondFactorType READ secondFactorType NOTIFY secondFactorTypeChanged)
    // The second-factor form's instruction for secondFactorType.
    Q_PROPERTY(QString secondFactorPrompt READ secondFactorPrompt NOTIFY secondFactorTypeChanged)
public:
    enum class SecondFactor { PhoneCode, EmailCode, AuthenticatorApp, BackupCode };
    Q_ENUM(SecondFactor)

    explicit SignInFlow(QObject* parent = nullptr);

    AuthClient* client() const { return m_client; }
    void setClient(AuthClient* client);
    void setWaitClock(WaitClock clock) { m_waitClock = std::move(clock); }

    QString email() const { return m_email; }
    void setEmail(const QString& email);
    QString password() const { return m_password; }
    void setPassword(const QString& password);
    QString verificationCode() const { return m_verificationCode; }
    void setVerificationCode(const QString& code);
    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool needsVerification() const { return m_needsVerification; }
    bool needsSecondFactor() const { return m_needsSecondFactor; }
    SecondFactor secondFactorType() const { return m_secondFactorType; }
    QString secondFactorPrompt() const { return promptFor(m_secondFactorType); }
    const std::optional<SignInRecord>& signIn() const { return m_signIn; }

    // The form's actions: each starts its operation as a task of its own and returns at once.
    Q_INVOKABLE void performSignIn();
    Q_INVOKABLE void performVerification();
    Q_INVOKABLE void performSecondFactorVerification();
    Q_INVOKABLE void resendCode();
    Q_INVOKABLE void backFromCode();
    Q_INVOKABLE void backFromSecondFactor();

    // The same operations as tasks, for callers that wait for their end.
    QCoro::Task<> signInTask();
    QCoro::Task<> verificationTask();
    QCoro::Task<> secondFactorVerificationTask();
    QCoro::Task<> resendTask();

    // The second-factor form's instruction for a kind.
    static QString promptFor(SecondFactor kind);
    // The kind chosen among a sign-in's supported second factors.
    static SecondFactor chooseSecondFactor(const QList<SignInFactor>& factors);
    // A trimmed e-mail address that passes the checks of a work address.
    static bool isAcceptableEmail(const QString& trimmed);

signals:
    void clientChanged();
    void emailChanged();
    void passwordChanged();
    void verificationCodeChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void needsVerificationChanged();
    void needsSecondFactorChanged();
    void secondFactorTypeChanged();

private:
    enum class Factor { First, Second };

    QObject* clientObject() const { return m_client; }
    void setClientObject(QObject* client);
    void setLoading(bool loading);
    void setError(std::optional<QString> message);
    void setNeedsVerification(bool needs);
    void setNeedsSecondFactor(bool needs);
    void setSecondFactorType(SecondFactor kind);

    // Each step takes what it needs up front and reaches this model only
    // through `self`, which is null once the screen is gone.
    static QCoro::Task<> runSignIn(QPointer<SignInFlow> self, QPointer<AuthClient> client, WaitClock clock, QString email,
                                   QString password);
    static QCoro::Task<> runVerification(QPointer<SignInFlow> self, QPointer<AuthClient> client, WaitClock clock, Factor factor,
                                         SignInRecord signIn, SecondFactor kind, QString code);
    static QCoro::Task<> prepareSecondFactor(QPointer<SignInFlow> self, QPointer<AuthClient> client, SignInRecord from);
    static QCoro::Task<> activateOrganizationIfNeeded(QPointer<SignInFlow> self, QPointer<AuthClient> client, WaitClock clock);

    QPointer<AuthClient> m_client;
    WaitClock m_waitClock;
    QString m_email;
    QString m_password;
    QString m_verificationCode;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_needsVerification = false;
    bool m_needsSecondFactor = false;
    SecondFactor m_secondFactorType = SecondFactor::AuthenticatorApp;
    std::optional<SignInRecord> m_signIn;
};

// Gets the faces the sign-in screen draws with ready on this thread, so that
// its first layout does not load them (see BundledFontRegistrar::prepare).
void prepareSignInFonts();

}  // namespace tx
