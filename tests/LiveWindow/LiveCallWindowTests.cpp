// The window over a call whose live stream the development backend drops,
// and over its help scenario, with the user's own clicks and keys.
#include "ConnectionGate.h"
#include "MainWindowFixture.h"

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

// Each socket gets a line of transcript, so a new socket counts as a recovery.
constexpr auto kTalkOnEachSocket =
    R"({"at_ms": 100, "message": {"type": "transcript.delta", "version": 1, "timestamp": "2026-12-16T10:00:00Z", "speaker": "customer", "text": "We are looking at options for the team.", "is_final": true}})";
// Every socket is dropped as soon as it opens.
constexpr auto kDropAtOnce = R"({"at_ms": 0, "drop": true})";

}  // namespace

TEST_F(MainWindowTest, ADroppedConnectionShowsOnlyTheReconnectBannerAndRecovers) {
    holdReconnects();
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    startCall(scenario(kTalkOnEachSocket));
    const QString callID = currentCall();
    // The line has reached the window before the drop.
    ASSERT_TRUE(waitFor([&] { return window.find(QStringLiteral("transcriptList"))->property("count").toInt() == 1; }));
    EXPECT_FALSE(window.shown(QStringLiteral("statusBanners")));

    endpoint->dropAll();
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("reconnectingBanner")); }));
    EXPECT_EQ(window.find(QStringLiteral("reconnectingBanner"))->property("message").toString(),
              QStringLiteral("Reconnecting\u2026"));
    EXPECT_FALSE(window.shown(QStringLiteral("connectionLostOverlay")));
    EXPECT_EQ(opacityOf(QStringLiteral("coachingColumn")), 1);
    EXPECT_EQ(opacityOf(QStringLiteral("leftColumn")), 1);
    EXPECT_TRUE(window.find(QStringLiteral("coachingColumn"))->isEnabled());
    window.screenshot(QStringLiteral("reconnecting"));

    // The client comes back after its first wait; the new socket plays the scenario again.
    passReconnectWait(1);
    ASSERT_TRUE(waitFor([&] { return endpoint->stats(callID).sentTypes.size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return !window.shown(QStringLiteral("statusBanners")); }));
    EXPECT_EQ(endpoint->stats(callID).connections, 2);
    EXPECT_TRUE(session->isActive());
    EXPECT_FALSE(window.shown(QStringLiteral("connectionLostOverlay")));
    EXPECT_TRUE(window.find(QStringLiteral("coachingColumn"))->isEnabled());
}

TEST_F(MainWindowTest, AConnectionThatNeverComesBackLaysTheOverlayAndWithdrawsHelp) {
    // Two attempts, after 1 s and 2 s more, and the window has passed.
    holdReconnects(2.5);
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    startCall(shippedScenario(QStringLiteral("help"), 1));
    const QString callID = currentCall();
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("request-help")); }));

    endpoint->setScenario(scenario(kDropAtOnce));
    endpoint->dropAll();
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("reconnectingBanner")); }));
    passReconnectWait(1);
    ASSERT_TRUE(waitFor([&] { return endpoint->stats(callID).connections == 2; }));
    EXPECT_FALSE(window.shown(QStringLiteral("connectionLostOverlay")));
    passReconnectWait(2);
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("connectionLostOverlay")); }));
    EXPECT_EQ(window.text(QStringLiteral("overlayTitle")), QStringLiteral("Connection lost \u2014 coaching stopped"));
    EXPECT_EQ(window.text(QStringLiteral("overlayHint")), QStringLiteral("Start a new call"));
    // A final loss is the overlay alone: the reconnect banner fades out under it.
    EXPECT_TRUE(waitFor([&] { return !window.shown(QStringLiteral("reconnectingBanner")); }));
    EXPECT_FALSE(window.find(QStringLiteral("coachingColumn"))->isEnabled());
    EXPECT_FALSE(window.find(QStringLiteral("request-help"))->isVisible());
    ASSERT_TRUE(waitFor(
        [&] { return opacityOf(QStringLiteral("coachingColumn")) == 0.28 && opacityOf(QStringLiteral("leftColumn")) == 0.45; }));
    window.screenshot(QStringLiteral("overlay-connection-lost"));
    EXPECT_EQ(endpoint->stats(callID).connections, 3);
    // Nor does the help shortcut reach the controller any more.
    focusWindow();
    QTest::keyClick(&window.window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(session->helpRequest()->isPending());
    EXPECT_FALSE(endpoint->stats(callID).clientActions.contains(QStringLiteral("help_request")));

    // The transcript stays readable, and the call can still be ended.
    EXPECT_TRUE(window.find(QStringLiteral("leftColumn"))->isEnabled());
    EXPECT_TRUE(window.click(QStringLiteral("endCallButton")));
    ASSERT_TRUE(waitFor([&] { return session->showEndOfCallSummary(); }));
}

TEST_F(MainWindowTest, TheReconnectBannerStaysWhileEveryAttemptHangsOrIsRefused) {
    ConnectionGate gate(backend.baseUrl().port());
    ASSERT_TRUE(gate.isListening());
    liveURL = gate.url();
    handshakeTimeout = 300ms;
    holdReconnects(2.5);
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    startCall(scenario(kTalkOnEachSocket));
    ASSERT_TRUE(waitFor([&] { return window.find(QStringLiteral("transcriptList"))->property("count").toInt() == 1; }));

    gate.setMode(ConnectionGate::Mode::Hold);
    endpoint->dropAll();
    ASSERT_TRUE(waitFor([&] { return opacityOf(QStringLiteral("reconnectingBanner")) == 1; }));
    // From here until the call is lost the banner never starts to fade.
    QQuickItem* banner = window.find(QStringLiteral("reconnectingBanner"));
    qreal lowest = 1;
    QObject watch;
    QObject::connect(banner, &QQuickItem::opacityChanged, &watch, [&] {
        if (client->state().kind != WSConnectionState::Kind::Failed) lowest = std::min(lowest, banner->opacity());
    });

    // The first attempt's handshake hangs until it times out, the second is refused.
    passReconnectWait(1);
    ASSERT_TRUE(waitFor([&] { return gate.accepted() == 2; }));
    window.screenshot(QStringLiteral("reconnecting-while-an-attempt-hangs"));
    ASSERT_TRUE(waitFor([&] { return reconnectClock.pendingSleepers() == 1; }));
    gate.setMode(ConnectionGate::Mode::Refuse);
    passReconnectWait(2);
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("connectionLostOverlay")); }));
    EXPECT_EQ(gate.accepted(), 3);
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(client->state(), WSConnectionState::failed(WSClientError::disconnected(std::nullopt)));
}

TEST_F(MainWindowTest, TheHelpScenarioAnswersAClickAndRefusesTheShortcutLater) {
    ManualClock uptime;
    CoachingSessionSeams seams;
    seams.uptime = uptime.uptimeClock();
    seams.sleep = uptime.sleepFunction();
    remakeController(seams);
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    startCall(shippedScenario(QStringLiteral("help"), 1));
    const QString callID = currentCall();
    ASSERT_TRUE(waitFor([&] { return window.find(QStringLiteral("transcriptList"))->property("count").toInt() == 1; }));
    EXPECT_TRUE(window.shown(QStringLiteral("request-help")));
    EXPECT_TRUE(window.shown(QStringLiteral("listeningStrip")));

    // A click on the button: the backend's line comes up as the say-this hero.
    clickOn(QStringLiteral("request-help"));
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("interventionHero")); }));
    EXPECT_EQ(window.find(QStringLiteral("interventionPhrase"))->property("phrase").toString(),
              QStringLiteral("Ask what they would change about it."));
    EXPECT_EQ(window.text(QStringLiteral("interventionTag")), QStringLiteral("competitor"));
    EXPECT_FALSE(session->helpRequest()->isPending());
    EXPECT_FALSE(window.shown(QStringLiteral("help-unavailable")));
    EXPECT_TRUE(window.find(QStringLiteral("guidancePanel"))->property("isDemoted").toBool());
    ASSERT_TRUE(waitFor([&] { return !window.shown(QStringLiteral("listeningStrip")); }));
    window.screenshot(QStringLiteral("help-answered"));

    // Ctrl+Shift+H once the spacing has passed: this time the backend has no line.
    uptime.advanceSeconds(3);
    focusWindow();
    QTest::keyClick(&window.window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("help-unavailable")); }));
    EXPECT_EQ(window.text(QStringLiteral("request-help")), QStringLiteral("Ask for help"));
    EXPECT_EQ(endpoint->stats(callID).clientActions,
              (QStringList{QStringLiteral("help_request"), QStringLiteral("help_request")}));
    window.screenshot(QStringLiteral("help-refused"));
}
