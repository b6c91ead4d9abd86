/*
 * Checks how the content screen's state connects a call to the view models: what a new event
 * stream loads into the hub, which uplink is registered, and how hub callbacks reach the session.
 * The tests run real calls on the LiveCallTest fixture, whose root state is already there when a
 * call starts. A stream appearing is what triggers the loading and routing, so when a
 * ContentViewState is built matters.
 */
#include "SessionTestSupport.h"
#include "SharedFixtures.h"

using namespace tx;
using namespace tx::test;

namespace {

using tx::test::kGermanScript;

// Joins ID and name as "d1=Ausgangslage", so one list comparison covers items, order and names.
QStringList discoveryIDs(const CoachingViewModels& hub) {
    QStringList ids;
    for (const DiscoveryItem& item : hub.discovery()->items()) ids.append(item.id + u'=' + item.name);
    return ids;
}

}  // namespace

TEST_F(LiveCallTest, ANewStreamLoadsTheScriptIntoTheHubAndRoutesItsEvents) {
    endpoint->setScenario(shippedScenario(QStringLiteral("server-end"), 1));
    readyToStart(kGermanScript);
    start();
    CoachingViewModels& hub = *root->viewModels();
    EXPECT_EQ(discoveryIDs(hub), (QStringList{QStringLiteral("d1=Ausgangslage"), QStringLiteral("d2=Entscheider")}));
    // The language comes from the loaded German script and has to reach both view models.
    EXPECT_EQ(hub.guidance()->language(), GuidanceLanguage::De);
    EXPECT_EQ(hub.intervention()->language(), GuidanceLanguage::De);
    const auto phases = hub.breadcrumb()->phases();
    ASSERT_EQ(phases.size(), 3);
    EXPECT_EQ(phases[0].id, QStringLiteral("Begrüßung"));
    EXPECT_EQ(phases[0].state, Coaching::PhaseState::Active);
    EXPECT_EQ(phases[2].name, QStringLiteral("Abschluss"));
    EXPECT_EQ(phases[2].state, Coaching::PhaseState::Muted);
    // The first phase is active from the start, but entering it is not counted as a transition.
    EXPECT_FALSE(hub.breadcrumb()->lastTransitionAt().has_value());
    EXPECT_TRUE(waitFor([&] { return !hub.transcript()->turns().isEmpty(); }));
}

TEST_F(LiveCallTest, AStreamFoundWhenTheScreenIsMadeIsNotRouted) {
    endpoint->setScenario(shippedScenario(QStringLiteral("server-end"), 1));
    readyToStart(kGermanScript);
    start();
    // Built after the stream appeared, so it sees no change of stream to react to.
    ContentViewState late(session.get(), nullptr, nullptr);
    // Waits until the root state has received a turn. Only then do the empty lists of the late one
    // mean that nothing was routed to it, not that nothing had arrived.
    EXPECT_TRUE(waitFor([&] { return !root->viewModels()->transcript()->turns().isEmpty(); }));
    EXPECT_TRUE(late.viewModels()->transcript()->turns().isEmpty());
    EXPECT_TRUE(late.viewModels()->discovery()->items().isEmpty());
    EXPECT_EQ(late.registeredUplink(), nullptr);
}

TEST_F(LiveCallTest, TheUplinkIsRegisteredPerCallAndTheHubCallbacksReachTheController) {
    // No server events, so the callbacks made by hand are the sole source of changes.
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    readyToStart();
    start();
    const auto firstUplink = session->audioUplink();
    EXPECT_EQ(root->registeredUplink(), firstUplink);

    CoachingViewModels& hub = *root->viewModels();
    // The session shows the message, the second argument, and not the code.
    hub.onCoachingError(QStringLiteral("engine_down"), QStringLiteral("Coaching paused."));
    EXPECT_EQ(text(session->coachingErrorMessage()), QStringLiteral("Coaching paused."));
    hub.onCoachingError(QStringLiteral("x"), QStringLiteral("Coaching resumed later."));
    EXPECT_EQ(text(session->coachingErrorMessage()), QStringLiteral("Coaching resumed later."));
    const QUuid generation = session->helpRequest()->generation();
    hub.onHelpUnavailable();  // nothing pending: nothing changes
    // An unchanged generation shows that the callback did not touch the request model at all,
    // which the flag alone would not tell.
    EXPECT_EQ(session->helpRequest()->generation(), generation);
    EXPECT_FALSE(session->helpRequest()->isUnavailable());
    hub.onAutoEndWarning(QStringLiteral("idle"), 30);
    EXPECT_TRUE(session->autoEndWarning().has_value());
    hub.onAutoEndCleared(QStringLiteral("activity"));
    EXPECT_FALSE(session->autoEndWarning().has_value());

    endCall();
    EXPECT_EQ(root->registeredUplink(), nullptr);
    // An event already on its way can still reach the hub after the stop. The session must not let
    // it set an error outside a call.
    hub.onCoachingError(QStringLiteral("late"), QStringLiteral("After the call."));  // routed after the stop
    EXPECT_FALSE(session->coachingErrorMessage().has_value());

    readyToStart();
    start();
    EXPECT_NE(session->audioUplink(), firstUplink);
    EXPECT_EQ(root->registeredUplink(), session->audioUplink());
    // The server's end is marked at once, while the stop and the summary follow in the background.
    hub.onCallEndedByServer(QStringLiteral("completed"));
    EXPECT_TRUE(session->callEndedByServer());
    ASSERT_TRUE(waitFor([&] { return session->showEndOfCallSummary(); }));
    // The second call was ended by the server, so the client sends no end request for it.
    EXPECT_EQ(backend.journal().filter(QStringLiteral("/end")).size(), 1);  // only the first call's
}
