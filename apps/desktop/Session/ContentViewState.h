#pragma once

#include "Guidance/CoachingViewModels.h"
#include "LiveStream/AudioUplink.h"
#include "LiveStream/EventRouter.h"
#include "Session/CoachingSessionState.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace tx {

// What the live-call root view keeps for as long as the call screen is
// shown: one guidance hub and one event router (the hub its first consumer,
// on the controller's live-call thread) used for every call started on this
// screen, and the uplink it last
// registered with the router. It follows the controller's event stream and
// uplink, acting only when their presence changes after it was made. GUI thread.
class ContentViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen switch for the call screen")
    Q_PROPERTY(tx::CoachingSessionState* session READ session CONSTANT)
    Q_PROPERTY(tx::CoachingViewModels* viewModels READ viewModels CONSTANT)
public:
    using Action = std::function<void()>;

    ContentViewState(CoachingSessionState* session, Action startAnotherCall, Action exitToHome, QObject* parent = nullptr);
    ~ContentViewState() override;

    CoachingSessionState* session() const { return m_session; }
    CoachingViewModels* viewModels() const { return m_viewModels.get(); }
    EventRouter& router() const { return *m_router; }
    const std::shared_ptr<AudioUplink>& registeredUplink() const { return m_registeredUplink; }

    // The live window's two actions, handed on unchanged.
    Q_INVOKABLE void startAnotherCall();
    Q_INVOKABLE void exitToHome();

    // "de" for a script language starting with de in any letter case, else "en".
    static GuidanceLanguage callLanguage(const QString& scriptLanguage);

private:
    void onEventStreamChanged();
    void onAudioUplinkChanged();
    void prepareForCall();
    void connectHubCallbacks();

    QPointer<CoachingSessionState> m_session;
    Action m_startAnotherCall;
    Action m_exitToHome;
    std::shared_ptr<CoachingViewModels> m_viewModels;
    std::unique_ptr<EventRouter> m_router;
    std::shared_ptr<AudioUplink> m_registeredUplink;
    bool m_streamPresent;
    bool m_uplinkPresent;
};

}  // namespace tx
