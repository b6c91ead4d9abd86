/*
 * Drives the whole live window against a controller in a real call and checks what the user would
 * see. Events take two routes: some tests let the endpoint play a scenario, so data passes through
 * the controller and the hub's view models into QML items found by objectName; others set state on
 * the session directly. Since both routes reach the items through the event loop, most checks on
 * them wait for a condition first. Each test calls show() before it starts a call, because the
 * fixture's helpers read the view that show() creates.
 */
#include "MainWindowFixture.h"

#include "Design/DesignTokens.h"
#include "LiveWindow/AutoEndAnnouncer.h"
#include "LiveWindow/InterventionRenderReport.h"

#include <QFont>
#include <QGuiApplication>
#include <QTest>

using namespace tx;
using namespace tx::test;

// Nothing makes the session ready here, so pressing start is refused and the idle panel has an
// error to show.
TEST_F(MainWindowTest, IdleShowsTheStartPanelAndTheLastErrorOfAFailedStart) {
    auto& window = show({{QStringLiteral("frozenNow"), kFrozenNow}});
    ASSERT_TRUE(window.root);
    EXPECT_EQ(window.find(QStringLiteral("leftColumn"))->width(), 420);
    EXPECT_TRUE(window.shown(QStringLiteral("idlePanel")));
    EXPECT_TRUE(window.shown(QStringLiteral("transcriptEmptyState")));
    EXPECT_FALSE(window.shown(QStringLiteral("coachingColumn")));
    EXPECT_FALSE(window.shown(QStringLiteral("lastError")));
    window.screenshot(QStringLiteral("idle"));

    // Pre-flight not passed: the controller refuses and says why.
    EXPECT_TRUE(window.click(QStringLiteral("startCallButton")));
    // The wait covers the time between the click and the refusal reaching the item. The text is
    // then compared with the controller's own error, so rewording that message does not break the
    // test.
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("lastError")); }));
    EXPECT_EQ(window.text(QStringLiteral("lastError")), text(session->lastError()));
    // A refused start must leave the button usable, or the user could not try again.
    EXPECT_TRUE(window.find(QStringLiteral("startCallButton"))->isEnabled());
    window.screenshot(QStringLiteral("idle-last-error"));
}

// Follows one scenario from the endpoint to the drawn items, comparing the card's texts with the
// view model rather than with literals from the scenario.
TEST_F(MainWindowTest, AScenarioCallReachesTheWindowThroughTheHub) {
    auto& window = show();
    ASSERT_TRUE(window.root);
    // The script ID matters to the end of this test, which expects the full row and not the
    // noScript item.
    startCall(QStringLiteral("v1-cards"), QUuid(QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b")));
    EXPECT_TRUE(window.shown(QStringLiteral("coachingColumn")));
    EXPECT_FALSE(window.shown(QStringLiteral("idlePanel")));
    EXPECT_FALSE(window.shown(QStringLiteral("transcriptEmptyState")));
    auto* list = window.find(QStringLiteral("transcriptList"));
    ASSERT_TRUE(waitFor([&] { return list->property("count").toInt() > 0; }));
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("statusPill")); }));
    EXPECT_FALSE(window.text(QStringLiteral("statusLabel")).isEmpty());
    EXPECT_FALSE(window.shown(QStringLiteral("v2GuidanceStack")));
    const auto* moveCard = screen->viewModels()->moveCard();
    // Waits for the model and the item together: the content may be set before the window shows
    // it, and the texts below are compared only once both are there.
    ASSERT_TRUE(waitFor([&] { return moveCard->content().has_value() && window.shown(QStringLiteral("sayThisHero")); }));
    EXPECT_EQ(window.text(QStringLiteral("intent")), moveCard->content()->intent);
    // The phrase is looked up inside moveCardView because its objectName is not unique: the
    // intervention card has a sayThisPhrase too.
    EXPECT_EQ(window.find(QStringLiteral("moveCardView"))
                  ->findChild<QQuickItem*>(QStringLiteral("sayThisPhrase"))
                  ->property("text")
                  .toString(),
              moveCard->displayPhrase().value_or(QString()));
    // Chips and phases of the same stream.
    EXPECT_TRUE(window.shown(QStringLiteral("chipsRow")));
    // The cell can exist before it has a value; display becomes a valid variant only when there is
    // something to show.
    ASSERT_TRUE(waitFor([&] { return window.find(QStringLiteral("metric-0"))->property("display").isValid(); }));
    EXPECT_TRUE(window.shown(QStringLiteral("fullRow")));
    EXPECT_FALSE(window.shown(QStringLiteral("noScript")));
    // A changed phrase cross-fades; the picture waits for it.
    auto* phrase = window.find(QStringLiteral("moveCardView"))->findChild<QQuickItem*>(QStringLiteral("sayThisPhrase"));
    ASSERT_TRUE(waitFor([&] { return phrase->opacity() == 1; }));
    window.screenshot(QStringLiteral("v1-move-card"));
}

// Starts a call with an empty scenario, so no scripted event interferes with the three states the
// test sets on the session itself.
TEST_F(MainWindowTest, BannersStackInFixedOrderAndTheWarningIsAnnouncedOnce) {
    auto& window = show({{QStringLiteral("frozenNow"), kFrozenNow}});
    ASSERT_TRUE(window.root);
    startCall();
    EXPECT_FALSE(window.shown(QStringLiteral("statusBanners")));

    // A reconnect clears a warning, so it comes first.
    session->applyWSConnectionState(WSConnectionState::reconnecting(1));
    // 125 seconds ahead is 2:05 on the real clock, the time the announcement is checked against
    // further down.
    const QDateTime endsAt = QDateTime::currentDateTimeUtc().addSecs(125);
    session->setAutoEndWarning(CoachingSessionState::AutoEndWarning{CoachingSessionState::AutoEndWarning::Reason::Idle, endsAt});
    session->setCoachingErrorMessage(QStringLiteral("Coaching paused: <b>model</b> overloaded"));
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("autoEndBanner")); }));
    auto* announcer = window.find<AutoEndAnnouncer>(QStringLiteral("autoEndAnnouncer"));
    ASSERT_TRUE(announcer);
    ASSERT_TRUE(waitFor([&] { return !announcer->announcement().isEmpty(); }));
    // The alert element carries the sentence a screen reader speaks.
    EXPECT_EQ(window.find<QObject>(QStringLiteral("autoEndAlert"))->property("announcedSentence").toString(),
              announcer->announcement());
    // Connected only after the first announcement was made, so the list starts empty and holds
    // nothing but repeats or new sentences.
    QStringList later;
    QObject::connect(announcer, &AutoEndAnnouncer::announced, announcer,
                     [&](const QString& sentence) { later.append(sentence); });

    // Moves the frozen instant to 95 seconds before the end: one minute and 35 seconds, shown as
    // 1:35.
    window.root->setProperty("frozenNow", endsAt.addSecs(-95));
    window.screenshot(QStringLiteral("banners"));  // lays the window out
    EXPECT_TRUE(window.text(QStringLiteral("countdown")).endsWith(QStringLiteral("ends in 1:35.")));
    const QStringList order{QStringLiteral("autoEndBannerSlot"), QStringLiteral("reconnectingBanner"),
                            QStringLiteral("coachingErrorBanner")};
    // Starts at the second entry, since each banner is compared with the one before it. The first
    // was already seen on screen by the wait for autoEndBanner.
    for (qsizetype i = 1; i < order.size(); ++i) {
        EXPECT_TRUE(window.shown(order[i])) << order[i].toStdString();
        EXPECT_LT(window.find(order[i - 1])->y(), window.find(order[i])->y()) << order[i].toStdString();
    }
    EXPECT_FALSE(window.shown(QStringLiteral("microphoneBanner")));
    EXPECT_FALSE(window.shown(QStringLiteral("customerAudioBanner")));
    // The error is shown as plain text, markup and all.
    EXPECT_EQ(window.find(QStringLiteral("coachingErrorBanner"))->property("message").toString(),
              QStringLiteral("Coaching paused: <b>model</b> overloaded"));
    // Reconnecting is only a banner: nothing is dimmed.
    EXPECT_EQ(opacityOf(QStringLiteral("coachingColumn")), 1);
    EXPECT_FALSE(window.shown(QStringLiteral("connectionLostOverlay")));
    // The countdown reads the frozen instant; the announcement the real clock.
    EXPECT_TRUE(
        window.text(QStringLiteral("countdown")).startsWith(QStringLiteral("No one has spoken for a while. This call ends in ")));
    // The sentence is made a moment after the end time was computed, so a part of a second may
    // already be gone and 2:05 may read 2:04.
    EXPECT_TRUE(announcer->announcement().endsWith(QStringLiteral("2:05.")) ||
                announcer->announcement().endsWith(QStringLiteral("2:04.")))
        << announcer->announcement().toStdString();

    // Redraws and an equal warning announce nothing new; a new end time does.
    session->setAutoEndWarning(CoachingSessionState::AutoEndWarning{CoachingSessionState::AutoEndWarning::Reason::Idle, endsAt});
    // The condition never holds, so this spends the full 300 ms letting events run. Without it the
    // list could be empty merely because a repeated announcement had not arrived yet.
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(later.isEmpty());
    // The reason changes along with the end time, so the opening words prove that the new warning
    // was spoken and not the old one again.
    session->setAutoEndWarning(
        CoachingSessionState::AutoEndWarning{CoachingSessionState::AutoEndWarning::Reason::MaxDuration, endsAt.addSecs(60)});
    ASSERT_TRUE(waitFor([&] { return later.size() == 1; }));
    EXPECT_TRUE(later.constFirst().startsWith(QStringLiteral("This call has reached its maximum length.")));

    // "Keep going" goes to the controller, which clears the warning.
    EXPECT_TRUE(window.click(QStringLiteral("keepGoingButton")));
    EXPECT_TRUE(waitFor([&] { return !session->autoEndWarning() && !window.shown(QStringLiteral("autoEndBanner")); }));
}

// Runs both close codes through one window, a call for each, so every pass also shows that the
// window recovers from the overlay before it.
TEST_F(MainWindowTest, AFinalLossDimsBothColumnsAndLaysItsOverlay) {
    const struct {
        int closeCode;
        const char* title;
        const char* screenshot;
    } cases[] = {{4429, "Too many active calls \u2014 coaching stopped", "overlay-throttled"},
                 {4409, "Coaching can't resume on this call", "overlay-engine-conflict"}};
    auto& window = show({{QStringLiteral("frozenNow"), kFrozenNow}});
    ASSERT_TRUE(window.root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closeCode);
        startCall();
        // The socket of this call is open at the endpoint before it is closed from there.
        ASSERT_TRUE(waitFor([&] { return endpoint->stats(currentCall()).connections == 1; }));
        endpoint->closeAll(c.closeCode);
        ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("connectionLostOverlay")); }));
        EXPECT_EQ(window.text(QStringLiteral("overlayTitle")), QString::fromUtf8(c.title));
        // Only the coaching column stops taking input; the left column is dimmed as well but stays
        // usable.
        EXPECT_FALSE(window.find(QStringLiteral("coachingColumn"))->isEnabled());
        EXPECT_TRUE(window.find(QStringLiteral("leftColumn"))->isEnabled());
        // Waits for the final values of both columns, 0.28 and 0.45, so that the picture is not
        // taken while they are still dimming.
        ASSERT_TRUE(waitFor([&] {
            return opacityOf(QStringLiteral("coachingColumn")) == 0.28 && opacityOf(QStringLiteral("leftColumn")) == 0.45;
        }));
        window.screenshot(QString::fromLatin1(c.screenshot));
        endCall();
        session->dismissSummary();
        // The overlay must be gone before the next pass, whose own wait for it would otherwise be
        // met at once by the one left from this call.
        ASSERT_TRUE(waitFor([&] { return !window.shown(QStringLiteral("connectionLostOverlay")); }));
    }
}

TEST_F(MainWindowTest, TheSummaryFadesInOverEverythingAndItsActionsResetFirst) {
    auto& window = show({{QStringLiteral("frozenNow"), kFrozenNow}});
    ASSERT_TRUE(window.root);
    startCall(QStringLiteral("v1-cards"));
    // At least one turn has to arrive first, or finding the transcript empty after the reset would
    // prove nothing.
    ASSERT_TRUE(waitFor([&] { return !screen->viewModels()->transcript()->turns().isEmpty(); }));
    EXPECT_TRUE(window.click(QStringLiteral("endCallButton")));
    ASSERT_TRUE(waitFor([&] { return window.find<QQuickItem>(QStringLiteral("summaryStandIn")) != nullptr; }));
    QQuickItem* standIn = window.find(QStringLiteral("summaryStandIn"));
    ASSERT_TRUE(waitFor([&] { return opacityOf(QStringLiteral("summaryLayer")) == 1; }));
    EXPECT_EQ(standIn->width(), 1000);
    EXPECT_EQ(standIn->height(), 640);
    // Compares pointers: the summary is handed the very hub and analysis request that the window
    // and the controller use.
    EXPECT_EQ(standIn->property("viewModels").value<QObject*>(), screen->viewModels());
    EXPECT_EQ(standIn->property("analysisRequest").value<QObject*>(), session->analysisRequest());
    window.screenshot(QStringLiteral("summary-layer"));

    // Start another call: the hub is reset before the summary goes, the outer action last.
    QJSValue action = standIn->property("onStartAnotherCall").value<QJSValue>();
    ASSERT_TRUE(action.isCallable());
    action.call();
    // Checked right after the call without waiting: the reset, the closing of the summary and the
    // outer action must all be done when the function returns.
    EXPECT_TRUE(screen->viewModels()->transcript()->turns().isEmpty());
    EXPECT_FALSE(session->showEndOfCallSummary());
    EXPECT_EQ(anotherCalls, 1);
    EXPECT_EQ(exitsHome, 0);
    // The item itself may outlive the state that showed it, so its removal is waited for.
    EXPECT_TRUE(waitFor([&] { return window.find<QQuickItem>(QStringLiteral("summaryStandIn")) == nullptr; }));
}

TEST_F(MainWindowTest, AGuidanceCallShowsTheSayThisCardAndReportsItDrawn) {
    auto& window = show({{QStringLiteral("frozenNow"), kFrozenNow}});
    ASSERT_TRUE(window.root);
    // Up to the first intervention, which then stays on screen.
    auto steps = shippedScenario(QStringLiteral("v2-guidance"), 10);
    // Keeps the first three steps only, so that no later step can replace or clear the
    // intervention while it is examined.
    steps.resize(3);
    endpoint->setScenario(steps);
    readyToStart();
    start();
    ASSERT_TRUE(waitFor([&] { return screen->viewModels()->engineMode() == Coaching::EngineSessionMode::V2; }));
    EXPECT_FALSE(window.shown(QStringLiteral("chipsRow")));
    EXPECT_TRUE(window.shown(QStringLiteral("v2GuidanceStack")));
    EXPECT_FALSE(window.shown(QStringLiteral("v1CoachingStack")));
    const auto* intervention = screen->viewModels()->intervention();
    ASSERT_TRUE(waitFor([&] { return intervention->active().has_value() && window.shown(QStringLiteral("interventionHero")); }));
    // While it fades in, the card lies on the column's canvas,
    // out to its shadow's reach, with no box around it.
    ASSERT_TRUE(waitFor([&] {
        // The open range catches the card in the middle of its fade; at either end the picture
        // below could not show a box that appears only during it.
        const double opacity = opacityOf(QStringLiteral("interventionHero"));
        return opacity > 0.05 && opacity < 0.95;
    }));
    {
        // Grabbed directly, because screenshot() processes events first and the fade could move on
        // before the picture is taken.
        const QImage frame = window.window.grabWindow();
        QQuickItem* card = window.find(QStringLiteral("interventionCard"));
        const QPointF side = card->mapToScene(QPointF(0, card->height() / 2));
        // Both points lie left of the middle of the card's edge, 10 pixels out and 16 pixels out.
        // A box behind the card would make their lightness differ by more than the 6 steps of 255
        // allowed here.
        const QColor withinReach = frame.pixelColor((side + QPointF(-10, 0)).toPoint());
        const QColor beyondReach = frame.pixelColor((side + QPointF(-16, 0)).toPoint());
        EXPECT_LE(std::abs(withinReach.lightness() - beyondReach.lightness()), 6) << withinReach.name().toStdString();
        saveScreenshot(frame, QStringLiteral("LiveWindow"), QStringLiteral("v2-intervention-fading-in"));
    }
    EXPECT_EQ(window.find(QStringLiteral("interventionPhrase"))->property("phrase").toString(), intervention->active()->phrase);
    // Drawn compact, yet with the phrase tracking.
    auto* phraseText = window.find(QStringLiteral("interventionPhrase"))->findChild<QQuickItem*>(QStringLiteral("sayThisPhrase"));
    // QFont keeps letter spacing in steps of 1/64, so the value read back may be off by up to that
    // much.
    EXPECT_NEAR(phraseText->property("font").value<QFont>().letterSpacing(), TalvoranexFonts::Tracking::suggestedPhrase, 1.0 / 64);
    auto* report = window.find<InterventionRenderReport>(QStringLiteral("interventionRenderReport"));
    ASSERT_TRUE(report);
    // The receipt ID ties the report to the intervention now active, not merely to some card
    // having been drawn.
    EXPECT_EQ(report->receiptID(), intervention->active()->receiptID);
    // Drawn and now held until its display maximum.
    EXPECT_TRUE(report->isHolding());
    EXPECT_TRUE(waitFor([&] { return !window.shown(QStringLiteral("listeningStrip")); }));
    EXPECT_TRUE(window.shown(QStringLiteral("guidancePanel")));
    // The guidance panel is not hidden by the intervention; it stays visible in its demoted form.
    EXPECT_TRUE(window.find(QStringLiteral("guidancePanel"))->property("isDemoted").toBool());
    EXPECT_TRUE(window.shown(QStringLiteral("directionBlock")));
    window.screenshot(QStringLiteral("v2-intervention"));

    // Ctrl+Shift+H asks the controller for help, as the button does.
    window.window.requestActivate();
    waitFor([&] { return QGuiApplication::focusWindow() == &window.window; }, 2000);
    QTest::keyClick(&window.window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    // Looked for at the endpoint, so the shortcut is proven along its whole way: key press,
    // window, controller and live stream.
    ASSERT_TRUE(waitFor([&] { return endpoint->stats(currentCall()).clientActions.contains(QStringLiteral("help_request")); }));
}
