// The whole live window in each state a call brings, reached through real
// calls: the development backend's live endpoint plays the events, the
// controller and the guidance hub take them in, the window draws them.
#include "MainWindowFixture.h"
#include "SharedFixtures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWheelEvent>

#include <algorithm>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

using tx::test::kGermanScript;

// Comes 20 ms into the call, ahead of the card at 50 ms. Each scenario step is one line of JSON,
// so the constant must not gain a line break inside its braces.
constexpr auto kTalk =
    R"({"at_ms": 20, "message": {"type": "transcript.delta", "version": 1, "timestamp": "2026-12-16T10:00:02Z", "speaker": "customer", "text": "Sure, we are looking at options for the team.", "is_final": true}})";

// A line of talk and a committed move card of `status`, then whatever `after` adds.
QList<dev::ScenarioStep> cardThen(const char* status, const char* after = "") {
    // `status` goes into the JSON as it stands, through the only %1 in the template; a quote or a
    // backslash in it would break the line. Adding another %1 to the text would have it replaced
    // as well.
    const QString card =
        QStringLiteral(R"({"at_ms": 50, "message": {"type": "card.update", "version": 1, "timestamp": "2026-12-16T10:00:11Z", )"
                       R"("intent": "Qualify team size", "phrase": "How many people would use it day to day?", )"
                       R"("strategy": "Open question", "status": "%1", "objections": [], "signals": [], )"
                       R"("next_objective": "Budget", "key_facts": ["Evaluating options", "Team of twelve"]}})")
            .arg(QLatin1StringView(status));
    // One step a line. With the default `after` the joined text simply ends in a line break after
    // the card, so `cardThen("critical")` plays two steps and `cardThen("on_track", kSignal)`
    // plays four.
    const QString lines = QStringList{QLatin1StringView(kTalk), card, QLatin1StringView(after)}.join(QLatin1Char('\n'));
    // The UTF-8 bytes are a temporary that lives until the end of this statement, so the pointer
    // holds for the length of the call to `scenario` and no longer.
    return scenario(lines.toUtf8().constData());
}

// Fires at 150 ms, 100 ms after the card `cardThen` puts before it, so there is a move card on
// screen for the objection to push back. The test compares `response_strategy` word for word with
// the text drawn.
constexpr auto kObjection =
    R"({"at_ms": 150, "message": {"type": "objection.fire", "version": 1, "timestamp": "2026-12-16T10:00:13Z", "objection_id": "obj-1", "tag": "price", "category": "cost", "quote": "That sounds expensive.", "response_strategy": "Anchor on value before price.", "source": "llm", "confirmed": true}})";
// Two steps in one raw string: the line break between them is what parts them. The candidate comes
// 50 ms before the signal, so the signal card has to show up with a candidate already there.
constexpr auto kSignal =
    R"({"at_ms": 100, "message": {"type": "objection.candidate", "version": 1, "timestamp": "2026-12-16T10:00:12Z", "tag": "price", "matched_phrase": "sounds expensive", "quote": "That sounds expensive."}}
{"at_ms": 150, "message": {"type": "signal.fire", "version": 1, "timestamp": "2026-12-16T10:00:15Z", "signal_id": "sig-1", "tag": "timeline", "quote": "We want it this quarter.", "guidance": "Confirm the decision date.", "confidence": 0.82, "state": "active"}})";

// A guidance update that locks the call to the guidance engine.
constexpr auto kGuidance =
    R"({"at_ms": 50, "message": {"type": "guidance.update", "version": 1, "timestamp": "2026-12-16T10:00:01Z", "direction": {"kind": "ask_question", "target": "situation", "detail": "Frag, wie sie es heute lösen."}, "status": "on_track", "goals": [{"key": "situation", "status": "answered", "value": "Excel", "utt": 2}, {"key": "Entscheider", "status": "open", "value": ""}], "stage": "discovery"}})";

// Every text drawn inside `item`.
QStringList textsIn(QQuickItem* item) {
    // Walks the visual tree depth first and takes no account of visibility or opacity, so hidden
    // texts are listed too. The text of `item` itself is left out, and a null item gives an empty
    // list, which makes a `contains` check fail instead of crashing.
    QStringList texts;
    if (!item) return texts;
    for (QQuickItem* child : item->childItems()) {
        // An item without a `text` property gives an invalid QVariant and is passed over; one
        // whose text is empty still adds an empty entry.
        if (const QVariant text = child->property("text"); text.isValid()) texts.append(text.toString());
        texts.append(textsIn(child));
    }
    return texts;
}

// Searches by QObject parentage, unlike `textsIn`, which follows the visual children. A missing
// scope or item gives "<missing>", so the comparison fails with a readable value; an item that has
// no `text` property gives an empty string.
QString textIn(QQuickItem* scope, const char* name) {
    auto* item = scope ? scope->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

}  // namespace

// Plays four calls one after another in the same window, so each state is also checked for what
// the call before it left behind. The order of the cases matters: the two that interrupt come
// first, and the two after them check that the objection and signal cards are gone.
TEST_F(MainWindowTest, TheCardLayoutShowsEachMoveAndInterruption) {
    const struct {
        const char* screenshot;
        QList<dev::ScenarioStep> steps;
        const char* shown;     // the piece this state adds
        const char* textName;  // a text inside it
        QString text;
        const char* pill;  // the status pill's label; none while an objection is up
        bool interrupts;   // the move card steps back
    } cases[] = {
        {"v1-objection", cardThen("on_track", kObjection), "objectionCard", "response",
         QStringLiteral("Anchor on value before price."), nullptr, true},
        {"v1-signal", cardThen("on_track", kSignal), "signalCard", "kindLabel", QStringLiteral("Buying signal"), "On track",
         true},
        {"v1-critical", cardThen("critical"), "criticalBanner", "bannerMessage",
         QStringLiteral("You're losing them \u2014 attention dropping. Win it back before you continue."), "Critical", false},
        {"v1-success", cardThen("Success"), "successHero", "successHeadline", QStringLiteral("Qualify team size"), "Success",
         false},
    };
    // The application's default size: the cards below the move card begin on screen.
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}}, QSize(1240, 780));
    ASSERT_TRUE(window.root);
    // Looked up once, before the first call, and used in every pass: the column has to outlive the
    // calls played in it.
    QQuickItem* column = window.find(QStringLiteral("coachingColumn"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenshot);
        startCall(c.steps);
        const QString shown = QString::fromLatin1(c.shown);
        // Being shown is not enough, as the piece fades in; full opacity means that its entrance
        // is over before its text and place are read.
        ASSERT_TRUE(waitFor([&] { return window.shown(shown) && opacityOf(shown) == 1; }));
        EXPECT_EQ(textIn(window.find(shown), c.textName), c.text);
        // The top of the piece must lie more than 40 pixels above the column's lower edge, so that
        // a strip of it is in view without scrolling. In a column 700 high it has to begin above
        // 660.
        EXPECT_LT(window.find(shown)->mapToItem(column, QPointF(0, 0)).y(), column->height() - 40);
        // Checks both ways: the pill has to be there when a label is given and has to be absent in
        // the objection case, where `pill` is null. The label is compared only when there is one.
        EXPECT_EQ(window.shown(QStringLiteral("statusPill")), c.pill != nullptr);
        if (c.pill) {
            EXPECT_EQ(window.text(QStringLiteral("statusLabel")), QString::fromLatin1(c.pill));
        }
        EXPECT_EQ(window.find(QStringLiteral("moveCardView"))->property("interruptActive").toBool(), c.interrupts);
        if (!c.interrupts) {  // the last call's card has faded out with its reset
            ASSERT_TRUE(waitFor(
                [&] { return !window.shown(QStringLiteral("objectionCard")) && !window.shown(QStringLiteral("signalCard")); }));
        }
        // The move card's phrase stays on screen under every interruption.
        EXPECT_TRUE(window.shown(QStringLiteral("sayThisHero")));
        window.screenshot(QString::fromLatin1(c.screenshot));
        // Ends this call so that the next pass can start its own in the same window.
        finishCall();
    }
}

// The controller's clock and its sleeps both come from one manual clock, so the request cannot
// time out while the test waits in real time for the window. The time-out comes when the test
// moves the clock, and the pending state can be looked at for as long as needed.
TEST_F(MainWindowTest, HelpWaitsForALineAndSaysWhenNoneCame) {
    ManualClock uptime;
    CoachingSessionSeams seams;
    seams.uptime = uptime.uptimeClock();
    seams.sleep = uptime.sleepFunction();
    // The controller is remade before the window is shown and the call starts, so that the whole
    // call runs on the manual clock.
    remakeController(seams);
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    // The backend never answers the request.
    startCall(scenario(kGuidance));
    // The guidance update is due 50 ms into the call, so the button is waited for rather than read
    // at once.
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("request-help")); }));
    EXPECT_EQ(window.text(QStringLiteral("request-help")), QStringLiteral("Ask for help"));

    clickOn(QStringLiteral("request-help"));
    ASSERT_TRUE(waitFor([&] { return window.text(QStringLiteral("request-help")) == QStringLiteral("Finding a line\u2026"); }));
    EXPECT_FALSE(window.find(QStringLiteral("request-help"))->isEnabled());
    EXPECT_FALSE(window.shown(QStringLiteral("help-unavailable")));
    // The endpoint has noted the request, and `kGuidance` has no step that waits for
    // `help_request`, so nothing comes back. Waiting for this before the clock moves shows that
    // the later message stems from silence, not from a request that never went out.
    ASSERT_TRUE(waitFor([&] { return endpoint->stats(currentCall()).clientActions.contains(QStringLiteral("help_request")); }));
    window.screenshot(QStringLiteral("help-pending"));

    // The request times out on the controller's clock (twice the line's time-out and a second).
    uptime.advanceSeconds(9);
    // The nine seconds are 2 x 4 + 1, for a line time-out of four seconds. A longer line time-out
    // needs a larger step here, or the request stays pending and this wait fails.
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("help-unavailable")); }));
    EXPECT_TRUE(textsIn(window.find(QStringLiteral("help-unavailable"))).contains(QStringLiteral("No line \u2014 try again")));
    // The failed request leaves the button as it was before the click, label and all, so the rep
    // can ask again.
    EXPECT_EQ(window.text(QStringLiteral("request-help")), QStringLiteral("Ask for help"));
    EXPECT_TRUE(window.find(QStringLiteral("request-help"))->isEnabled());
    window.screenshot(QStringLiteral("help-unavailable"));
}

// Plays the same `kGuidance` events as the help test, where the button reads "Ask for help". The
// script handed to `startCall` is what differs, so it must be the script, not the events, that
// turns the copy German.
TEST_F(MainWindowTest, AGermanScriptSwitchesTheGuidanceCopy) {
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    startCall(scenario(kGuidance), kGermanScript);
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("directionBlock")); }));
    EXPECT_EQ(window.find(QStringLiteral("listeningStrip"))->property("message").toString(),
              QStringLiteral("Kein Hinweis n\u00F6tig \u2014 das Gespr\u00E4ch l\u00E4uft in die richtige Richtung"));
    EXPECT_EQ(window.text(QStringLiteral("statusLabel")), QStringLiteral("Auf Kurs"));
    EXPECT_EQ(window.text(QStringLiteral("request-help")), QStringLiteral("Hilfe anfordern"));
    // Compared with the view model rather than a fixed text: the window has to draw the label the
    // model gives.
    EXPECT_EQ(window.text(QStringLiteral("directionLabel")),
              screen->viewModels()->guidance()->directionLabel().value_or(QString()));
    // The breadcrumb keeps the script's own phase names; only its copy is English.
    EXPECT_TRUE(window.shown(QStringLiteral("fullRow")));
    window.screenshot(QStringLiteral("german"));
}

namespace {

// The auto-end warning and a coaching error from the stream, no frame from
// either channel, a reconnect: every banner at once.
constexpr auto kBannerEvents =
    R"({"at_ms": 50, "message": {"type": "call.auto_end_warning", "version": 1, "timestamp": "2026-12-16T10:00:07Z", "reason": "idle", "seconds_remaining": 125}}
{"at_ms": 100, "message": {"type": "error", "version": 1, "timestamp": "2026-12-16T10:00:08Z", "code": "llm_overloaded", "message": "Coaching paused: the model is overloaded.", "severity": "error"}})";

// The fullest card stack: a move card with its phrase and facts, demoted
// under an objection, a signal chip and a candidate below, and six
// discovery rows (the script's four and two the backend adds).
constexpr auto kFullestCards =
    R"({"at_ms": 10, "message": {"type": "transcript.delta", "version": 1, "timestamp": "2026-12-16T10:00:02Z", "speaker": "customer", "text": "That sounds expensive, and we want it this quarter.", "is_final": true}}
{"at_ms": 20, "message": {"type": "card.update", "version": 1, "timestamp": "2026-12-16T10:00:11Z", "intent": "Qualify team size", "phrase": "How many people would use it day to day?", "strategy": "Open question", "status": "on_track", "objections": [], "signals": [], "next_objective": "Budget", "key_facts": ["Evaluating options", "Team of twelve"]}}
{"at_ms": 40, "message": {"type": "discovery.tick", "version": 1, "timestamp": "2026-12-16T10:00:12Z", "item_id": "r1", "item_name": "Current process", "quote": "spreadsheets"}}
{"at_ms": 40, "message": {"type": "discovery.tick", "version": 1, "timestamp": "2026-12-16T10:00:12Z", "item_id": "team_size", "item_name": "Team size", "quote": "for the team"}}
{"at_ms": 40, "message": {"type": "discovery.tick", "version": 1, "timestamp": "2026-12-16T10:00:12Z", "item_id": "decider", "item_name": "Decision maker", "quote": "my manager signs"}}
{"at_ms": 60, "message": {"type": "signal.fire", "version": 1, "timestamp": "2026-12-16T10:00:15Z", "signal_id": "sig-1", "tag": "timeline", "quote": "We want it this quarter.", "guidance": "Confirm the decision date.", "confidence": 0.82, "state": "active"}}
{"at_ms": 80, "message": {"type": "objection.candidate", "version": 1, "timestamp": "2026-12-16T10:00:16Z", "tag": "competitor", "matched_phrase": "other vendor", "quote": "We also talk to another vendor."}}
{"at_ms": 100, "message": {"type": "objection.fire", "version": 1, "timestamp": "2026-12-16T10:00:17Z", "objection_id": "obj-1", "tag": "price", "category": "cost", "quote": "That sounds expensive.", "response_strategy": "Anchor on value before price.", "source": "llm", "confirmed": true}}
{"at_ms": 150, "message": {"type": "call.auto_end_warning", "version": 1, "timestamp": "2026-12-16T10:00:18Z", "reason": "idle", "seconds_remaining": 125}}
{"at_ms": 200, "message": {"type": "error", "version": 1, "timestamp": "2026-12-16T10:00:19Z", "code": "llm_overloaded", "message": "Coaching paused: the model is overloaded.", "severity": "error"}})";

// In the order in which the banners stand from top to bottom. The index is shared with `messages`
// in the order test, so a banner added or moved here needs the same change there.
const char* const kBannerNames[] = {"autoEndBannerSlot", "reconnectingBanner", "customerAudioBanner", "microphoneBanner",
                                    "coachingErrorBanner"};

// Brings a call to the point where all five banners are fully drawn. The warning and the error
// must be among the steps passed in; the two audio banners come from the watchdog's clock and the
// reconnecting one from the session.
class BannerStackTest : public MainWindowTest {
public:
    // Plays `steps` and raises the three banners the stream does not send.
    void callWithEveryBanner(QList<dev::ScenarioStep> steps, std::optional<QUuid> scriptID = std::nullopt) {
        session->setCapturePIDs(QList<qint32>{812});
        startCall(std::move(steps), scriptID);
        // No frame from either channel for more than five seconds on the watchdog's clock.
        for (int tick = 0; tick < 2; ++tick) {
            // The clock may move only once the watchdog is asleep on it; moved earlier, the step
            // would wake nobody. The first tick brings the silence to five seconds, which is not
            // yet more than five, and the second to ten.
            ASSERT_TRUE(waitFor([&] { return pipelines.watchdogClock.pendingSleepers() == 1; }));
            // Counted before the clock moves. One more requested sleep afterwards means that the
            // watchdog woke, did its round and went back to sleep, so the next tick starts from a
            // known state.
            const auto sleeps = pipelines.watchdogClock.requestedSleeps().size();
            pipelines.watchdogClock.advance(5s);
            ASSERT_TRUE(waitFor([&] { return pipelines.watchdogClock.requestedSleeps().size() == sleeps + 1; }));
        }
        // Tells the session of a first reconnect attempt directly, without cutting the stream, so
        // the warning and the error due within the first 200 ms can still come in.
        session->applyWSConnectionState(WSConnectionState::reconnecting(1));
        // The session's state is awaited first and the drawn banners after it, so a failure tells
        // whether an event did not arrive or the window did not show it.
        ASSERT_TRUE(waitFor([&] { return session->autoEndWarning() && session->coachingErrorMessage() && session->repAudioLost(); }));
        ASSERT_TRUE(waitFor([&] {
            return std::ranges::all_of(kBannerNames, [&](const char* name) {
                return view->shown(QString::fromLatin1(name)) && view->find(QString::fromLatin1(name))->opacity() == 1;
            });
        }));
    }
    // The item's rectangle in the window.
    QRectF sceneRect(const QString& name) const {
        // A missing item gives a null rectangle. QRectF never counts a null rectangle as
        // contained, so the check that a banner lies in the window fails for a name that is not
        // found.
        QQuickItem* item = view->find(name);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }
};

}  // namespace

TEST_F(BannerStackTest, AllFiveBannersStackInTheirFixedOrder) {
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    callWithEveryBanner(scenario(kBannerEvents));
    // Freezes the window's time 95 seconds before the call would end, so the countdown reads 1:35
    // however long the banners took to come up. The time is taken from the session's own `endsAt`,
    // not from the 125 seconds in the event.
    window.root->setProperty("frozenNow", session->autoEndWarning()->endsAt.addSecs(-95));
    window.screenshot(QStringLiteral("all-banners"));

    // One entry for each name in `kBannerNames`, in the same order. The first is empty because the
    // auto-end banner's text changes with time and is checked through `countdown`.
    const QString messages[] = {{},
                                QStringLiteral("Reconnecting\u2026"),
                                QStringLiteral("Customer audio interrupted \u2014 reconnecting\u2026"),
                                QStringLiteral("No microphone signal \u2014 check your input device."),
                                QStringLiteral("Coaching paused: the model is overloaded.")};
    EXPECT_EQ(window.text(QStringLiteral("countdown")), QStringLiteral("No one has spoken for a while. This call ends in 1:35."));
    for (std::size_t i = 0; i < std::size(kBannerNames); ++i) {
        const QString name = QString::fromLatin1(kBannerNames[i]);
        SCOPED_TRACE(kBannerNames[i]);
        if (!messages[i].isEmpty()) {
            EXPECT_EQ(window.find(name)->property("message").toString(), messages[i]);
        }
        if (i > 0) {
            // `y()` is measured within the parent, so this says something about order only between
            // children of one parent. Comparing neighbours is enough: four comparisons put all
            // five in order.
            EXPECT_LT(window.find(QString::fromLatin1(kBannerNames[i - 1]))->y(), window.find(name)->y());
        }
    }
    // Banners only: nothing is dimmed, coaching goes on underneath.
    EXPECT_EQ(opacityOf(QStringLiteral("coachingColumn")), 1);
    EXPECT_FALSE(window.shown(QStringLiteral("connectionLostOverlay")));
    // The stack ends above the column's bottom padding.
    QQuickItem* stack = window.find(QStringLiteral("statusBanners"));
    QQuickItem* column = window.find(QStringLiteral("coachingColumn"));
    // The stack's lower edge in the column's own coordinates. With a column 700 high it has to lie
    // at 680, give or take half a pixel.
    EXPECT_NEAR(column->mapFromItem(stack, QPointF(0, stack->height())).y(), column->height() - 20, 0.5);

    // Each banner fades out on its own once its condition clears.
    session->setCoachingErrorMessage(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !window.shown(QStringLiteral("coachingErrorBanner")); }));
    EXPECT_EQ(window.find(QStringLiteral("reconnectingBanner"))->opacity(), 1);
}

// One call seen at two window sizes. At each the banners must fit whole, the cards must be too
// long for the room left, and wheel and keyboard must move the cards alone.
TEST_F(BannerStackTest, BannersStayInSightUnderTheFullestCardStackAndTheCardsScroll) {
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    callWithEveryBanner(scenario(kFullestCards), QUuid(QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b")));
    // `callWithEveryBanner` waits for the banners only, so the cards need a wait of their own. Six
    // rows come from three ticks on a script of four: one tick falls on a row that is already
    // there and two add theirs.
    ASSERT_TRUE(waitFor([&] {
        return window.shown(QStringLiteral("sayThisHero")) && window.shown(QStringLiteral("objectionCard"))
               && screen->viewModels()->discovery()->items().size() == 6;
    }));
    auto* scroll = window.find(QStringLiteral("coachingScroll"));
    for (const QSize size : {QSize(1000, 640), QSize(1240, 780)}) {
        const QString label = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(label.toStdString());
        window.window.resize(size);
        // The root item is given the window's size as well, so that the layout under test fills
        // the window.
        window.root->setSize(size);
        ASSERT_TRUE(waitFor([&] { return window.window.size() == size; }));
        scroll->setProperty("contentY", 0);
        // Gives the layout time to take up the new size before any rectangle is read.
        QTest::qWait(50);
        const QRectF inWindow(QPointF(0, 0), QSizeF(size));
        for (const char* name : kBannerNames) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(inWindow.contains(sceneRect(QString::fromLatin1(name))));
        }
        // The cards run on under the banners, cut at the inset's edge.
        const QRectF inset = sceneRect(QStringLiteral("bannerInset"));
        // The premise of the scrolling below: the last card reaches past the top of the inset, so
        // there is something to scroll to.
        EXPECT_GT(sceneRect(QStringLiteral("discoveryCoverageView")).bottom(), inset.top());
        EXPECT_NEAR(sceneRect(QStringLiteral("coachingScroll")).bottom(), inset.top(), 0.5);
        window.screenshot(QStringLiteral("fullest-stack-%1").arg(label));

        // The wheel scrolls the cards; the banners stay where they are.
        const QPointF over = scroll->mapToScene(QPointF(scroll->width() / 2, scroll->height() / 2));
        // Three notches of 120 each; the negative sign turns the wheel down, so `contentY` grows.
        // The event goes to the window at a point over the middle of the scroll area, as a real
        // one would.
        QWheelEvent wheel(over, window.window.mapToGlobal(over), {}, QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // A wheel event with no time passes for one already seen.
        wheel.setTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
        QCoreApplication::sendEvent(&window.window, &wheel);
        // Both conditions are needed: `moving` is also false before the list has taken the event
        // in, and `contentY` is above zero while it is still on its way.
        ASSERT_TRUE(waitFor([&] { return scroll->property("contentY").toDouble() > 0 && !scroll->property("moving").toBool(); }));
        EXPECT_EQ(sceneRect(QStringLiteral("bannerInset")), inset);

        // End from the keyboard brings the last card's end into view above
        // the banners, with the column's bottom padding under it.
        scroll->forceActiveFocus();
        QTest::keyClick(&window.window, Qt::Key_End);
        QCoreApplication::processEvents();
        // Read after a single pass of the event loop, with no wait: End has to jump to its place,
        // and an animated scroll would fail here. Home is held to the same below.
        EXPECT_NEAR(sceneRect(QStringLiteral("discoveryCoverageView")).bottom(), inset.top() - 20, 0.5);
        window.screenshot(QStringLiteral("fullest-stack-%1-scrolled").arg(label));
        QTest::keyClick(&window.window, Qt::Key_Home);
        EXPECT_EQ(scroll->property("contentY").toDouble(), 0);
    }
}

// Six long phase names leave no room for the full breadcrumb, so the compact row must stand in for
// it and share its line with the status pill.
TEST_F(MainWindowTest, AScriptTooLongForTheColumnShowsTheCompactBreadcrumb) {
    const QUuid scriptID(QStringLiteral("6c0e2f4a-8b1d-4e3f-9a2b-7c6d5e4f3a21"));
    QJsonArray phases;
    // `order_index` is the size of the array before each append, so the phases count from 0 to 5.
    // "Pain and business impact" gets 2, the `phase_index` the transition below must carry.
    for (const char* name : {"Opening and introductions", "Current process walkthrough", "Pain and business impact",
                             "Solution fit and live demo", "Pricing and budget", "Next steps and timeline"})
        phases.append(
            QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("order_index"), phases.size()}});
    // Added to the backend before the call starts, so the script can be found by its id. The id is
    // written without the braces that QUuid puts around it by default.
    backend.state().scripts.append(
        QJsonObject{{QStringLiteral("id"), scriptID.toString(QUuid::WithoutBraces)},
                    {QStringLiteral("name"), QStringLiteral("Enterprise discovery")},
                    {QStringLiteral("language"), QStringLiteral("en")},
                    {QStringLiteral("methodology_id"), QStringLiteral("6a1e7c55-0b1f-4d61-9a7e-3c0f1d2b4e80")},
                    {QStringLiteral("objection_catalog_id"), QStringLiteral("9d2b8c14-5e3a-4f07-b6c1-7a8e9f0d1c23")},
                    {QStringLiteral("phases"), phases},
                    {QStringLiteral("discovery_rubric"), QJsonArray{}}});
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    startCall(
        cardThen(
            "on_track",
            R"({"at_ms": 100, "message": {"type": "phase.transition", "version": 1, "timestamp": "2026-12-16T10:00:07Z", "to_phase": "Pain and business impact", "phase_index": 2, "from_phase": "Current process walkthrough"}})"),
        scriptID);
    // Index 2 of six phases is drawn as 3/6, counted from one. The label doubles as the sign that
    // the transition, due at 100 ms, has arrived.
    ASSERT_TRUE(waitFor([&] { return window.text(QStringLiteral("positionLabel")) == QStringLiteral("3/6"); }));
    EXPECT_TRUE(window.shown(QStringLiteral("compactRow")));
    EXPECT_FALSE(window.shown(QStringLiteral("fullRow")));
    EXPECT_TRUE(window.shown(QStringLiteral("statusPill")));
    // The crumb gives way to the pill and the position, which stay whole.
    QQuickItem* crumb = window.find(QStringLiteral("compactCrumb"));
    QQuickItem* name = crumb->findChild<QQuickItem*>(QStringLiteral("crumbName"));
    // Stops the test here if the crumb has no name item, as the wait below reads its width.
    ASSERT_TRUE(name);
    // The crumb grows to its name's width over 0.35 s; then the name is drawn whole.
    ASSERT_TRUE(waitFor([&] { return name->width() > 0 && name->width() == name->implicitWidth(); }));
    QQuickItem* pill = window.find(QStringLiteral("statusPill"));
    // Right edge of the crumb against left edge of the pill, both in scene coordinates, so the
    // check holds whatever their parents are.
    EXPECT_LE(crumb->mapToScene(QPointF(crumb->width(), 0)).x(), pill->mapToScene(QPointF(0, 0)).x());
    EXPECT_FALSE(window.find(QStringLiteral("positionLabel"))->property("truncated").toBool());
    EXPECT_EQ(crumb->property("name").toString(), QStringLiteral("Pain and business impact"));
    // At its implicit width the crumb is as wide as it asks to be, so it has given up nothing to
    // the pill.
    EXPECT_EQ(crumb->width(), crumb->implicitWidth());
    window.screenshot(QStringLiteral("compact-breadcrumb"));
}
