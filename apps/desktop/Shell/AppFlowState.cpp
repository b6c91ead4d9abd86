/*
 * Decides which screen is shown and tells the session whether pre-flight counts as passed.
 * Resolving the entry for a user drops an active run, goes home and looks for stored passes of
 * that user on this device; confirming a seat then narrows the answer to that seat. A run begins
 * with beginPreFlight() and ends through completePreFlight(), which may record a pass, or
 * abortPreFlight(), which records nothing.
 */
#include "Shell/AppFlowState.h"

#include <algorithm>
#include <utility>

namespace tx {

AppFlowState::AppFlowState(PreferencesStoring& preferences, PreFlightFlagHolding& session, PreFlightFactory makePreFlightState,
                           FingerprintProvider deviceFingerprint, WallClock now, QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_session(session),
      m_makePreFlightState(std::move(makePreFlightState)),
      m_deviceFingerprint(std::move(deviceFingerprint)),
      m_now(std::move(now)) {}

AppFlowState::~AppFlowState() = default;

void AppFlowState::setScreen(AppScreen screen) {
    if (screen == m_screen) return;
    m_screen = screen;
    emit screenChanged();
}

AppFlowState::RunPointer AppFlowState::takeActivePreFlight() {
    // Taken out before the signal, so listeners no longer find the run active.
    RunPointer run = std::move(m_activePreFlight);
    if (run) emit activePreFlightChanged();
    return run;
}

void AppFlowState::setActivePreFlight(RunPointer run) {
    // The replaced run stays alive until the listeners have been told.
    RunPointer previous = std::exchange(m_activePreFlight, std::move(run));
    if (previous || m_activePreFlight) emit activePreFlightChanged();
}

void AppFlowState::resolveEntry(const std::optional<QString>& clerkUserID) {
    // Repeating the call for a signed-in user must not throw them out of a running pre-flight.
    // Without a user the reset always runs.
    if (clerkUserID && clerkUserID == m_currentClerkUserID && m_hasResolvedEntry) return;
    if (clerkUserID != m_currentClerkUserID) {
        m_currentClerkUserID = clerkUserID;
        emit currentClerkUserIDChanged();
    }
    takeActivePreFlight();
    setScreen(AppScreen::home());
    m_hasResolvedEntry = clerkUserID.has_value();
    m_session.setHasPassedPreFlight(clerkUserID && !m_preferences.preFlightPasses(*clerkUserID, m_deviceFingerprint()).isEmpty());
}

void AppFlowState::confirmSeat(const QString& seatID) {
    if (!m_currentClerkUserID) return;
    const auto passes = m_preferences.preFlightPasses(*m_currentClerkUserID, m_deviceFingerprint());
    m_session.setHasPassedPreFlight(
        std::any_of(passes.begin(), passes.end(), [&](const PreFlightPassRecord& pass) { return pass.seatID == seatID; }));
}

void AppFlowState::storePass(const QString& seatID, const QDateTime& passedAt) {
    // Dereferences the user id unchecked; both callers test it first.
    m_preferences.setPreFlightPass({seatID, m_deviceFingerprint(), passedAt}, *m_currentClerkUserID);
}

void AppFlowState::recordPass(const QString& seatID, const QDateTime& passedAt) {
    if (!m_currentClerkUserID) return;
    storePass(seatID, passedAt);
    m_session.setHasPassedPreFlight(true);
}

void AppFlowState::beginPreFlight(bool required) {
    RunPointer run(m_makePreFlightState().release());
    setActivePreFlight(std::move(run));
    setScreen(AppScreen::preFlight(required));
}

void AppFlowState::completePreFlight() {
    const RunPointer run = takeActivePreFlight();
    setScreen(AppScreen::home());
    // The local pointer keeps the run readable after it has left the state.
    if (!run || !run->overallPassed()) return;
    if (m_currentClerkUserID) {
        if (const auto seatID = run->preFlightSeatID()) storePass(*seatID, m_now());
    }
    // Reached even without a user or seat: the session then counts as passed but nothing is
    // stored.
    m_session.setHasPassedPreFlight(true);
}

void AppFlowState::abortPreFlight() {
    takeActivePreFlight();
    setScreen(AppScreen::home());
}

}  // namespace tx
