/*
 * Runs one call from start to summary against an in-process backend, with audio that passes
 * through a sound server. REST and live-stream clients are wired into a session, and a playing
 * application's process becomes its capture target. The call ends once chunks of both channels
 * have been counted at the endpoint or the wait has run out.
 */
#include "PulseTest.h"

#include "DevBackend.h"
#include "LiveStreamEndpoint.h"

#include "LiveStream/QtWebSocketTransport.h"
#include "Session/CoachingSessionState.h"

#include <QNetworkAccessManager>

using namespace tx;
using namespace tx::test;

namespace {
QCoro::Task<std::optional<QString>> devToken() { co_return dev::DevBackendOptions{}.bearerToken; }
}  // namespace

// One call with the system's own capture services: the microphone of the
// private sound server and a call application playing speech.
TEST_F(PulseTest, ACallCapturesTheMicrophoneAndTheCallApplicationThroughTheSoundServer) {
    dev::DevBackend backend;
    dev::LiveStreamEndpoint* endpoint = dev::LiveStreamEndpoint::attach(backend);
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    // The clients below are built from baseUrl(), so the backend has to be started first.
    ASSERT_NE(backend.start(0), 0);
    QNetworkAccessManager network;
    auto service = std::make_shared<CallSessionService>(
        backend.baseUrl(), [] { return devToken(); }, &network);
    auto client = std::make_shared<WebSocketClient>(backend.baseUrl(), std::make_shared<QtWebSocketTransport>(), 30.0,
                                                    std::make_shared<MonotonicReconnectClock>());
    CoachingSessionSeams seams;
    seams.applicationIsActive = [] { return true; };
    CoachingSessionState session(
        false, QStringLiteral("Rep"), service, client, std::nullopt, std::nullopt, 4.0, [] { return RepIdentity{}; }, seams);

    CallApp app(server(), appRoot());
    const auto pid = static_cast<qint32>(app.play(server().speechFile(3)));
    // A process id alone does not mean sound is flowing yet. The poll waits until the server lists
    // a sink input; a failed pactl call counts as not yet.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto inputs = server().pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
            return inputs && !inputs->trimmed().isEmpty();
        },
        5000));

    session.setHasPassedPreFlight(true);
    session.setConsentAttestedForNextCall(true);
    // The process id, pre-flight and consent are all set before onStart(), which takes no
    // arguments and works from the session's state.
    session.setCapturePIDs(QList<qint32>{pid});
    QCoro::waitFor(session.onStart());
    ASSERT_TRUE(session.isActive()) << session.lastError().value_or(QString()).toStdString();
    ASSERT_TRUE(session.hasAudioUplink());
    const QString callID = *session.currentCallID();

    // Both channels must reach 20, so 25 rep chunks with 19 customer chunks keeps waiting. A
    // time-out is only an EXPECT failure, so the call is still ended below.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto chunks = endpoint->stats(callID).chunks;
            return chunks.value(QStringLiteral("rep")) >= 20 && chunks.value(QStringLiteral("customer")) >= 20;
        },
        20000));
    QCoro::waitFor(session.endCallAndShowSummary());
    EXPECT_EQ(backend.state().endRequestCount(callID), 1);
    EXPECT_TRUE(endpoint->stats(callID).rejections.isEmpty());
    EXPECT_TRUE(session.showEndOfCallSummary());
    QCoro::waitFor(client->disconnect());
}
