/*
 * Carries the main window's screen state to QML and to TalvoranexApp, which reads screen() and
 * activePreFlight() and recomputes its root screen on screenChanged and activePreFlightChanged.
 * The store, the session flag, the run factory, the fingerprint and the clock are passed to the
 * constructor, so the flow can run over substitutes. QML gets read-only properties and changes the
 * state through the invokable methods.
 */
#pragma once

#include "Core/Clocks.h"
#include "Shell/FlowSeams.h"
#include "Shell/PreferencesStore.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tx {

// Which signed-in screen the main window shows, the pre-flight run under way,
// and the session controller's pre-flight flag kept in line with the passes
// stored for the signed-in user on this machine. Main thread only.
class AppFlowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    Q_PROPERTY(ScreenKind screenKind READ screenKind NOTIFY screenChanged)
    Q_PROPERTY(bool preFlightRequired READ preFlightRequired NOTIFY screenChanged)
    Q_PROPERTY(tx::PreFlightRun* activePreFlight READ activePreFlight NOTIFY activePreFlightChanged)
    Q_PROPERTY(QString currentClerkUserID READ currentClerkUserIDText NOTIFY currentClerkUserIDChanged)
public:
    enum class ScreenKind { PreFlight, Home, Call };
    Q_ENUM(ScreenKind)

    struct AppScreen {
        // The defaults describe the home screen, which is why home() can return an empty
        // initialiser.
        ScreenKind kind = ScreenKind::Home;
        bool required = false;  // PreFlight only: no way back to home
        static AppScreen preFlight(bool required) { return {ScreenKind::PreFlight, required}; }
        static AppScreen home() { return {}; }
        static AppScreen call() { return {ScreenKind::Call, false}; }
        // Compares both members: preFlight(true) and preFlight(false) are different screens
        // although their kind is the same.
        bool operator==(const AppScreen&) const = default;
    };

    using PreFlightFactory = std::function<std::unique_ptr<PreFlightRun>()>;
    using FingerprintProvider = std::function<QString()>;

    // Both references are kept, not copied, so the store and the session must outlive this object.
    AppFlowState(PreferencesStoring& preferences, PreFlightFlagHolding& session, PreFlightFactory makePreFlightState,
                 FingerprintProvider deviceFingerprint, WallClock now = systemWallClock(), QObject* parent = nullptr);
    ~AppFlowState() override;

    AppScreen screen() const { return m_screen; }
    void setScreen(AppScreen screen);
    ScreenKind screenKind() const { return m_screen.kind; }
    // Tests the kind as well, because setScreen() takes any AppScreen: {Home, true} still reads as
    // not required.
    bool preFlightRequired() const { return m_screen.kind == ScreenKind::PreFlight && m_screen.required; }
    // Lends the run without giving up ownership; null when no run is held.
    PreFlightRun* activePreFlight() const { return m_activePreFlight.get(); }
    const std::optional<QString>& currentClerkUserID() const { return m_currentClerkUserID; }
    // QML sees the empty text when there is no user; C++ callers can tell the cases apart with
    // currentClerkUserID().
    QString currentClerkUserIDText() const { return m_currentClerkUserID.value_or(QString()); }

    // TalvoranexApp calls this when the window first appears and again when the user ID differs
    // from the last one seen, passing none if nobody is signed in.
    void resolveEntry(const std::optional<QString>& clerkUserID);
    void confirmSeat(const QString& seatID);
    void recordPass(const QString& seatID, const QDateTime& passedAt);
    Q_INVOKABLE void beginPreFlight(bool required);
    Q_INVOKABLE void completePreFlight();
    Q_INVOKABLE void abortPreFlight();
    Q_INVOKABLE void goHome() { setScreen(AppScreen::home()); }

signals:
    void screenChanged();
    void activePreFlightChanged();
    void currentClerkUserIDChanged();

private:
    struct DeleteLater {
        // Deletion waits for the event loop, so a run can be dropped from inside one of its own
        // signal handlers without being destroyed under the running code.
        void operator()(PreFlightRun* run) const { run->deleteLater(); }
    };
    using RunPointer = std::unique_ptr<PreFlightRun, DeleteLater>;

    RunPointer takeActivePreFlight();
    // The factory's pointer has the default deleter and does not convert to RunPointer; it has to
    // be released and wrapped again to be passed here.
    void setActivePreFlight(RunPointer run);
    void storePass(const QString& seatID, const QDateTime& passedAt);

    PreferencesStoring& m_preferences;
    PreFlightFlagHolding& m_session;
    PreFlightFactory m_makePreFlightState;
    FingerprintProvider m_deviceFingerprint;
    WallClock m_now;

    AppScreen m_screen;
    RunPointer m_activePreFlight;
    std::optional<QString> m_currentClerkUserID;
    bool m_hasResolvedEntry = false;
};

}  // namespace tx
