#pragma once

#include "Platform/Auth/AuthState.h"
#include "Shell/AppFlowState.h"
#include "Shell/PreferencesStore.h"
#include "Shell/RepIdentity.h"
#include "Shell/UpdateAvailabilityModel.h"
#include "Shell/UpdateCheckRequests.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tx {

// The main window's root: decides which screen shows, keeps the welcome gate,
// and re-bases the screen flow whenever the signed-in user changes.
class TalvoranexApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    Q_PROPERTY(RootScreen rootScreen READ rootScreen NOTIFY rootScreenChanged)
    Q_PROPERTY(bool showWelcome READ showWelcome NOTIFY showWelcomeChanged)
    Q_PROPERTY(tx::AppFlowState* flow READ flow CONSTANT)
    Q_PROPERTY(tx::UpdateAvailabilityModel* updateAvailability READ updateAvailability CONSTANT)
    Q_PROPERTY(tx::CheckForUpdatesViewModel* checkForUpdates READ checkForUpdates CONSTANT)
    // The authentication client's shared state; the sign-in screen reads the client from here.
    Q_PROPERTY(tx::AuthStateProviding* auth READ auth CONSTANT)
    // The signed-in representative as the screens name them.
    Q_PROPERTY(QString repDisplayName READ repDisplayName NOTIFY identityChanged)
    Q_PROPERTY(QString repGreetingName READ repGreetingName NOTIFY identityChanged)
    Q_PROPERTY(QString repEmail READ repEmail NOTIFY identityChanged)
    // The update checks the rep asks for, answered in the window that asked.
    Q_PROPERTY(tx::UpdateCheckRequests* updateChecks READ updateChecks CONSTANT)
public:
    enum class RootScreen { Welcome, SignIn, Loading, Home, Call, PreFlight, PreFlightWithoutRun };
    Q_ENUM(RootScreen)

    struct Parts {
        PreferencesStoring& preferences;
        UpdateAvailabilityModel& updateAvailability;
        platform::SoftwareUpdater& updater;
        AuthStateProviding* auth = nullptr;  // none until an authentication client exists
        AppFlowState* flow = nullptr;        // none until a session controller exists
        // Sets (or clears) the crash reporter's user; runs first on a user change.
        std::function<void(const std::optional<QString>&)> setReportUser;
    };

    explicit TalvoranexApp(Parts parts, QObject* parent = nullptr);

    struct RootInputs {
        bool signedIn = false;
        bool authLoaded = false;
        bool showWelcome = false;
        AppFlowState::AppScreen screen;
        bool hasPreFlightRun = false;
    };
    static RootScreen chooseRootScreen(const RootInputs& inputs);

    RootScreen rootScreen() const { return chooseRootScreen(inputs()); }
    bool showWelcome() const { return m_showWelcome; }
    AppFlowState* flow() const { return m_flow; }
    AuthStateProviding* auth() const { return m_auth; }
    UpdateAvailabilityModel* updateAvailability() const { return &m_updateAvailability; }
    CheckForUpdatesViewModel* checkForUpdates() { return &m_checkForUpdates; }
    UpdateCheckRequests* updateChecks() { return &m_updateChecks; }
    QString repDisplayName() const { return RepIdentity::current(m_auth).displayName(); }
    QString repGreetingName() const { return RepIdentity::current(m_auth).greetingName(); }
    QString repEmail() const { return RepIdentity::current(m_auth).email.value_or(QString()); }

    // The window's content was first shown.
    Q_INVOKABLE void windowAppeared();
    Q_INVOKABLE void dismissWelcome();
    void refreshWelcomeGate();

signals:
    void rootScreenChanged();
    void showWelcomeChanged();
    void identityChanged();
    // Another user (or none) is signed in; sent before the flow and the
    // welcome gate follow the change.
    void signedInUserChanged();

private:
    std::optional<QString> signedInUserID() const;
    RootInputs inputs() const;
    void userMayHaveChanged();
    void updateRootScreen();
    void setShowWelcome(bool show);

    PreferencesStoring& m_preferences;
    UpdateAvailabilityModel& m_updateAvailability;
    QPointer<AuthStateProviding> m_auth;
    QPointer<AppFlowState> m_flow;
    std::function<void(const std::optional<QString>&)> m_setReportUser;
    CheckForUpdatesViewModel m_checkForUpdates;
    UpdateCheckRequests m_updateChecks;

    bool m_showWelcome = false;
    bool m_appeared = false;
    std::optional<QString> m_observedUserID;
    RootScreen m_rootScreen;
};

}  // namespace tx
