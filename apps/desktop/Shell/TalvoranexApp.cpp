/*
 * Chooses the window's root screen from the sign-in state, the welcome flag and AppFlowState.
 * Signals from the authentication state and the flow lead to updateRootScreen(), which keeps the
 * last announced screen and signals only a real change. windowAppeared() has to run first: until
 * then a user change neither resolves the flow's entry nor refreshes the welcome gate.
 */
#include "Shell/TalvoranexApp.h"

namespace tx {

TalvoranexApp::TalvoranexApp(Parts parts, QObject* parent)
    : QObject(parent),
      m_preferences(parts.preferences),
      m_updateAvailability(parts.updateAvailability),
      m_auth(parts.auth),
      m_flow(parts.flow),
      m_setReportUser(std::move(parts.setReportUser)),
      m_checkForUpdates(parts.updater),
      m_updateChecks(parts.updater) {
    // Set before the connections are made, so that the first update has a value to compare with.
    m_rootScreen = rootScreen();
    if (m_auth) {
        connect(m_auth, &AuthStateProviding::loadedChanged, this, &TalvoranexApp::updateRootScreen);
        connect(m_auth, &AuthStateProviding::currentUserChanged, this, &TalvoranexApp::userMayHaveChanged);
        // Connected after userMayHaveChanged, and Qt calls slots in connection order: on a user
        // change, signedInUserChanged goes out before identityChanged.
        connect(m_auth, &AuthStateProviding::currentUserChanged, this, &TalvoranexApp::identityChanged);
    }
    if (m_flow) {
        connect(m_flow, &AppFlowState::screenChanged, this, &TalvoranexApp::updateRootScreen);
        connect(m_flow, &AppFlowState::activePreFlightChanged, this, &TalvoranexApp::updateRootScreen);
    }
}

// The order of the tests matters: the welcome covers whatever screen the flow holds, and a
// signed-in user gets a screen even if the client does not report itself loaded.
TalvoranexApp::RootScreen TalvoranexApp::chooseRootScreen(const RootInputs& in) {
    if (in.signedIn && in.showWelcome) return RootScreen::Welcome;
    if (!in.signedIn) return in.authLoaded ? RootScreen::SignIn : RootScreen::Loading;
    switch (in.screen.kind) {
        case AppFlowState::ScreenKind::Home: return RootScreen::Home;
        case AppFlowState::ScreenKind::Call: return RootScreen::Call;
        case AppFlowState::ScreenKind::PreFlight:
            return in.hasPreFlightRun ? RootScreen::PreFlight : RootScreen::PreFlightWithoutRun;
    }
    return RootScreen::Home;
}

std::optional<QString> TalvoranexApp::signedInUserID() const {
    if (!m_auth) return std::nullopt;
    const auto user = m_auth->currentUser();
    return user ? std::optional(user->id) : std::nullopt;
}

TalvoranexApp::RootInputs TalvoranexApp::inputs() const {
    RootInputs in;
    in.signedIn = signedInUserID().has_value();
    // Without an authentication client this stays false, so the root screen is Loading and not
    // SignIn.
    in.authLoaded = m_auth && m_auth->isLoaded();
    in.showWelcome = m_showWelcome;
    if (m_flow) {
        in.screen = m_flow->screen();
        in.hasPreFlightRun = m_flow->activePreFlight() != nullptr;
    }
    return in;
}

void TalvoranexApp::updateRootScreen() {
    const RootScreen screen = rootScreen();
    if (screen == m_rootScreen) return;
    m_rootScreen = screen;
    emit rootScreenChanged();
}

void TalvoranexApp::windowAppeared() {
    if (m_appeared) return;
    m_appeared = true;
    // Remembered so that a later signal for the same user, such as a profile change, does not
    // resolve the entry again.
    m_observedUserID = signedInUserID();
    if (m_flow) m_flow->resolveEntry(m_observedUserID);
    refreshWelcomeGate();
    updateRootScreen();
}

void TalvoranexApp::userMayHaveChanged() {
    const auto userID = signedInUserID();
    if (m_appeared && userID != m_observedUserID) {
        // Stored before anything is called or emitted, so a nested call for the same user skips
        // this block.
        m_observedUserID = userID;
        if (m_setReportUser) m_setReportUser(userID);
        // Models holding the earlier user's data drop it before any screen
        // of the new user appears.
        emit signedInUserChanged();
        if (m_flow) m_flow->resolveEntry(userID);
        refreshWelcomeGate();
    }
    updateRootScreen();
}

void TalvoranexApp::refreshWelcomeGate() {
    const auto userID = signedInUserID();
    // Without a signed-in user the welcome is hidden and the store is not asked.
    setShowWelcome(userID && !m_preferences.hasSeenWelcome(*userID));
}

void TalvoranexApp::dismissWelcome() {
    // Without a user there is no key to store the flag under; the welcome is just hidden.
    if (const auto userID = signedInUserID()) m_preferences.setWelcomeSeen(*userID);
    setShowWelcome(false);
}

void TalvoranexApp::setShowWelcome(bool show) {
    if (show != m_showWelcome) {
        m_showWelcome = show;
        emit showWelcomeChanged();
    }
    // Runs even if the flag did not change, since the user or the flow's screen may have.
    updateRootScreen();
}

}  // namespace tx
