/*
 * Loads one QML coaching view at a time over a real view model, feeds the model events and checks
 * the resulting items: their text, visibility, geometry and opacity. Small factories build the
 * events, deliver() runs one to its end through the model's consume() coroutine, and the LiveView
 * holds the QML that draws the model. Fades and layout take several frames, so their end states
 * are polled with waitUntil, while a check straight after a delivery pins the state at the start
 * of an animation. A model is declared before the view that points to it, so that the view is
 * destroyed first.
 */
#include "LiveWindowViewSupport.h"

#include "Design/DesignTokens.h"
#include "Guidance/DiscoveryViewModel.h"
#include "Guidance/ObjectionsSignalsViewModel.h"

#include <QCoroTask>
#include <QTest>

#include <algorithm>

using namespace tx;
using namespace tx::test;

namespace {

// The id doubles as the item name, so one string picks the rubric entry to cover. It has to be one
// of the ids given to loadRubric for the count to move.
DiscoveryTick tick(const QString& id) {
    return DiscoveryTick{.type = QStringLiteral("discovery.tick"),
                         .version = 1,
                         .timestamp = {},
                         .itemId = id,
                         .itemName = id,
                         .quote = QStringLiteral("we are five people"),
                         .evidence = std::nullopt};
}

// Fires share one objection id and differ in their tag. The tag also decides which candidate a
// fire takes away: a fire tagged "timing" removes the candidate tagged "timing".
ObjectionFire objection(const QString& tag) {
    ObjectionFire fire;
    fire.type = QStringLiteral("objection.fire");
    fire.objectionId = QStringLiteral("obj-1");
    fire.tag = tag;
    fire.category = QStringLiteral("cost");
    fire.quote = QStringLiteral("Honestly this is more than we budgeted for this year, and I am not sure finance will sign off.");
    // The length matters: the card test expects this text to wrap onto more than one line in a
    // view 420 wide.
    fire.responseStrategy =
        QStringLiteral("Anchor on the cost of the problem first, then split the rollout so year one fits the budget.");
    return fire;
}

// The id is a parameter because the tests deliver several signals in a row and expect a chip for
// each.
SignalFire signal(const QString& id, const QString& tag) {
    SignalFire fire;
    fire.type = QStringLiteral("signal.fire");
    fire.signalId = id;
    fire.tag = tag;
    fire.quote = QStringLiteral("We want it live this quarter.");
    fire.guidance = QStringLiteral("Ask who else needs to see the proposal.");
    fire.confidence = 0.9;
    return fire;
}

ObjectionCandidate candidate(const QString& tag) {
    ObjectionCandidate event;
    event.type = QStringLiteral("objection.candidate");
    event.tag = tag;
    event.matchedPhrase = QStringLiteral("sounds expensive");
    return event;
}

// Blocks until the consume() coroutine has finished, so the model has handled the event before the
// next line of a test runs. The view may still be animating towards the new state.
template <typename Model, typename Event>
void deliver(Model& model, Event event) {
    QCoro::waitFor(model.consume(WSInboundEvent{std::move(event)}));
}

// The view gets the address of the caller's model, not a model of its own, so the model has to
// outlive the returned view.
std::unique_ptr<LiveView> showDiscovery(DiscoveryViewModel& model) {
    return std::make_unique<LiveView>(QStringLiteral("DiscoveryCoverageView.qml"),
                                      QVariantMap{{QStringLiteral("viewModel"), LiveView::model(&model)}}, QSize(420, 320));
}

}  // namespace

// Visibility and height are checked separately because hiding a Qt Quick item does not by itself
// clear its implicit height, and a parent that sizes itself from that height would keep a gap.
TEST(DiscoveryCoverageView, AnEmptyRubricDrawsNothingAndTakesNoSpace) {
    DiscoveryViewModel model;
    auto view = showDiscovery(model);
    ASSERT_TRUE(view->root);
    EXPECT_FALSE(view->root->isVisible());
    EXPECT_EQ(view->root->implicitHeight(), 0);
    view->screenshot(QStringLiteral("discovery-empty"));
}

TEST(DiscoveryCoverageView, TicksCountTheRowsAndOnlyTheLastRowHasNoHairline) {
    DiscoveryViewModel model;
    // The middle label is too long for a view 420 wide, which sets up the one-line and truncation
    // checks further down. The ids are what the ticks refer to.
    model.loadRubric({{QStringLiteral("budget"), QStringLiteral("Budget")},
                      {QStringLiteral("team"), QStringLiteral("Team size and who else signs off on a purchase of this size")},
                      {QStringLiteral("timeline"), QStringLiteral("Timeline")}});
    auto view = showDiscovery(model);
    ASSERT_TRUE(view->root);
    EXPECT_TRUE(view->root->isVisible());
    EXPECT_GT(view->root->implicitHeight(), 0);
    EXPECT_EQ(view->text(QStringLiteral("discoveryCount")), QStringLiteral("0 / 3 covered"));
    EXPECT_TRUE(view->shown(QStringLiteral("discoveryRow0")));

    deliver(model, tick(QStringLiteral("team")));
    EXPECT_TRUE(waitUntil([&] { return view->text(QStringLiteral("discoveryCount")) == QStringLiteral("1 / 3 covered"); }, 5000));
    // Looks the row up again on each call. Loading another rubric can replace the row items, so a
    // pointer kept across that would not be reliable.
    const auto rowName = [&](int row) { return view->find(QStringLiteral("discoveryRow%1").arg(row)); };
    for (int row : {0, 1, 2}) {
        QQuickItem* item = rowName(row);
        ASSERT_TRUE(item) << row;
        auto* hairline = item->findChild<QQuickItem*>(QStringLiteral("hairline"));
        ASSERT_TRUE(hairline) << row;
        // With three rows the hairline is expected on rows 0 and 1 and not on row 2, as it
        // separates a row from the one below.
        EXPECT_EQ(hairline->isVisible(), row != 2) << row;
        auto* name = item->findChild<QQuickItem*>(QStringLiteral("itemName"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->property("lineCount").toInt(), 1) << row;
    }
    // One line and truncated together mean that the long name is cut short rather than wrapped, so
    // it cannot make its row taller.
    EXPECT_TRUE(rowName(1)->findChild<QQuickItem*>(QStringLiteral("itemName"))->property("truncated").toBool());
    EXPECT_TRUE(rowName(1)->findChild<QQuickItem*>(QStringLiteral("tick"))->property("isCovered").toBool());
    EXPECT_FALSE(rowName(0)->findChild<QQuickItem*>(QStringLiteral("tick"))->property("isCovered").toBool());
    view->screenshot(QStringLiteral("discovery-one-of-three"));

    // A second tick of a covered item changes nothing.
    deliver(model, tick(QStringLiteral("team")));
    EXPECT_EQ(view->text(QStringLiteral("discoveryCount")), QStringLiteral("1 / 3 covered"));

    // A new rubric moves the hairline to its own last row.
    model.loadRubric({{QStringLiteral("pain"), QStringLiteral("Pain")}, {QStringLiteral("budget"), QStringLiteral("Budget")}});
    EXPECT_TRUE(waitUntil([&] { return view->text(QStringLiteral("discoveryCount")) == QStringLiteral("0 / 2 covered"); }, 5000));
    EXPECT_TRUE(rowName(0)->findChild<QQuickItem*>(QStringLiteral("hairline"))->isVisible());
    EXPECT_FALSE(rowName(1)->findChild<QQuickItem*>(QStringLiteral("hairline"))->isVisible());
    // The old rubric had three rows and the new one has two, so the lookup of row 2 must now come
    // back null.
    EXPECT_FALSE(rowName(2));

    deliver(model, tick(QStringLiteral("pain")));
    deliver(model, tick(QStringLiteral("budget")));
    EXPECT_TRUE(waitUntil([&] { return view->text(QStringLiteral("discoveryCount")) == QStringLiteral("2 / 2 covered"); }, 5000));
    view->screenshot(QStringLiteral("discovery-complete"));

    // A reset takes the rubric away as well as the ticks, which brings the view back to the hidden
    // state of the empty test.
    model.resetForNewCall();
    EXPECT_TRUE(waitUntil([&] { return !view->root->isVisible(); }, 5000));
}

TEST(ObjectionsSignalsView, CardsFollowTheFiresAndChipsCollectBelow) {
    ObjectionsSignalsViewModel model;
    auto view = std::make_unique<LiveView>(
        QStringLiteral("ObjectionsSignalsView.qml"),
        QVariantMap{{QStringLiteral("viewModel"), LiveView::model(&model)}, {QStringLiteral("frozenNow"), kFrozenNow}},
        QSize(420, 360));
    ASSERT_TRUE(view->root);
    EXPECT_TRUE(view->shown(QStringLiteral("listeningRow")));
    EXPECT_FALSE(view->shown(QStringLiteral("objectionCard")));
    EXPECT_FALSE(view->shown(QStringLiteral("signalChipStrip")));
    EXPECT_FALSE(view->shown(QStringLiteral("candidateChipRow")));
    view->screenshot(QStringLiteral("objections-idle"));

    // The candidate's tag "price" differs from the long tag of the objection that follows, so the
    // fire leaves it alone. That is why candidateChip0 is still expected at the end of this test.
    deliver(model, candidate(QStringLiteral("price")));
    deliver(model, objection(QStringLiteral("price_too_high_for_this_budget_cycle_and_the_next_one_too")));
    EXPECT_TRUE(waitUntil([&] { return !view->shown(QStringLiteral("listeningRow")); }, 5000));
    // This pointer is read again after the signals have arrived, so the test relies on the
    // objection card being hidden, not destroyed, when the signal card takes over.
    auto* objectionCard = view->find(QStringLiteral("objectionCard"));
    ASSERT_TRUE(objectionCard);
    EXPECT_TRUE(objectionCard->isVisible());
    // Searches inside one card because both cards have parts with the same names, such as
    // kindLabel and tag. A missing part gives a marker text, so the comparison fails readably
    // instead of dereferencing null.
    const auto inCard = [](QQuickItem* card, const char* name) {
        auto* item = card->findChild<QQuickItem*>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(inCard(objectionCard, "kindLabel"), QStringLiteral("Objection"));
    // The event's quote starts with a plain "Honestly", so the opening curly quotation mark is
    // added by the view.
    EXPECT_TRUE(inCard(objectionCard, "quote").startsWith(QStringLiteral("\u201CHonestly")));
    EXPECT_TRUE(objectionCard->findChild<QQuickItem*>(QStringLiteral("tag"))->property("truncated").toBool());
    EXPECT_GT(objectionCard->findChild<QQuickItem*>(QStringLiteral("response"))->property("lineCount").toInt(), 1);
    EXPECT_TRUE(waitUntil([&] { return objectionCard->opacity() == 1; }, 5000));
    view->screenshot(QStringLiteral("objections-objection"));

    deliver(model, signal(QStringLiteral("s1"), QStringLiteral("timeline")));
    // The later signal wins the card, so the tag expected there is "budget_confirmed". Both
    // signals get a chip, counted from 0, which makes signalChip1 the second.
    deliver(model, signal(QStringLiteral("s2"), QStringLiteral("budget_confirmed")));
    auto* signalCard = view->find(QStringLiteral("signalCard"));
    ASSERT_TRUE(signalCard);
    EXPECT_TRUE(waitUntil([&] { return signalCard->opacity() == 1 && !objectionCard->isVisible(); }, 5000));
    EXPECT_EQ(inCard(signalCard, "kindLabel"), QStringLiteral("Buying signal"));
    EXPECT_EQ(inCard(signalCard, "tag"), QStringLiteral("budget_confirmed"));
    EXPECT_TRUE(view->shown(QStringLiteral("signalChipStrip")));
    EXPECT_TRUE(view->shown(QStringLiteral("signalChip1")));
    EXPECT_TRUE(view->shown(QStringLiteral("candidateChip0")));
    // The chip item has no text of its own. The label sits in a child named chipLabel, which the
    // candidate test below reads.
    EXPECT_TRUE(view->text(QStringLiteral("candidateChip0")).isEmpty());
    view->screenshot(QStringLiteral("objections-signal-with-chips"));
}

namespace {

// The width is what the tests vary: 420 leaves room, 300 forces the signal chips onto several
// rows, and 160 is narrower than the widest chip.
std::unique_ptr<LiveView> showObjections(ObjectionsSignalsViewModel& model, int width) {
    auto view = std::make_unique<LiveView>(
        QStringLiteral("ObjectionsSignalsView.qml"),
        QVariantMap{{QStringLiteral("viewModel"), LiveView::model(&model)}, {QStringLiteral("frozenNow"), kFrozenNow}},
        QSize(width, 560));
    view->window.setColor(TalvoranexColors::warmCanvas.toQColor());  // the coaching column's ground
    return view;
}

// Once the card has faded in and the strip has grown to its chips.
bool settled(const LiveView& view) {
    // The strip, the flow and the card must exist before this is called, as they are used without
    // a null check. The callers first wait until all eight chips are found.
    const QQuickItem* strip = view.find(QStringLiteral("signalChipStrip"));
    const QQuickItem* flow = view.find(QStringLiteral("signalFlow"));
    const QList<QQuickItem*> chips = flow->childItems();
    // The strip is 8 taller than the flow it wraps, so a flow of 50 means a strip of 58. Equality
    // is exact, which holds once the height animation has reached its target. An empty child list
    // would pass the opacity test.
    return view.find(QStringLiteral("signalCard"))->opacity() == 1 && strip->height() == 8 + flow->implicitHeight() &&
           std::ranges::all_of(chips, [](const QQuickItem* chip) { return chip->opacity() == 1; });
}

// The chips of a flow in list order, and each one's place in it.
QList<QRectF> chipPlaces(const LiveView& view, const QString& flowName) {
    // Positions are relative to the flow, so the first chip of a settled flow is at (0, 0).
    // Children without "Chip" in their name are skipped, so helper items do not disturb the count
    // or the indexes.
    QList<QRectF> places;
    for (const QQuickItem* chip : view.find(flowName)->childItems())
        if (chip->objectName().contains(QStringLiteral("Chip"))) places.append({chip->position(), chip->size()});
    return places;
}

}  // namespace

// The hub can change the card in the very update after which the window closes.
TEST(ObjectionsSignalsView, AViewClosedRightAfterACardChangeLeavesNothingPending) {
    ObjectionsSignalsViewModel model;
    auto view = showObjections(model, 420);
    ASSERT_TRUE(view->root);
    deliver(model, objection(QStringLiteral("price")));
    // The test does not wait for the view after the delivery, so work queued by the card change
    // can still be outstanding when the window goes. The event run that follows gives such work
    // its chance to touch destroyed items.
    view.reset();
    runPendingEvents();  // a QML warning here fails the test
}

TEST(ObjectionsSignalsView, SignalChipsWrapInOrderAndAWideChipOverflowsAlone) {
    ObjectionsSignalsViewModel model;
    auto view = showObjections(model, 300);
    ASSERT_TRUE(view->root);
    const QStringList tags{QStringLiteral("timeline"),  QStringLiteral("budget"),
                           QStringLiteral("champion"),  QStringLiteral("urgency"),
                           QStringLiteral("next_step"), QStringLiteral("pricing_ok"),
                           QStringLiteral("team"),      QStringLiteral("security_review_passed")};
    // The ids run from s0 to s7 in tag order, so signalChip7 belongs to the last and widest tag.
    for (int i = 0; i < tags.size(); ++i) deliver(model, signal(QStringLiteral("s%1").arg(i), tags[i]));
    auto* flow = view->find(QStringLiteral("signalFlow"));
    // New chips fade in with the card.
    ASSERT_TRUE(view->find(QStringLiteral("signalChip7")));
    EXPECT_LT(view->find(QStringLiteral("signalChip7"))->opacity(), 1);
    // The strip gets its width from the card's layout once it shows; the chips then slide into place.
    ASSERT_TRUE(
        waitUntil([&] { return flow->width() > 0 && chipPlaces(*view, QStringLiteral("signalFlow")).size() == 8; }, 5000));
    ASSERT_TRUE(waitUntil(
        [&] {
            // Two samples 120 ms apart must match exactly. While chips still slide they differ,
            // and waitUntil tries again, so the geometry below is read from a layout at rest.
            const QList<QRectF> before = chipPlaces(*view, QStringLiteral("signalFlow"));
            QTest::qWait(120);  // several frames
            return before == chipPlaces(*view, QStringLiteral("signalFlow"));
        },
        5000));
    // Reading the gap from the QML lets the expectations follow a change of spacing. An unknown
    // property would read as 0, which the next line rules out.
    const double gap = flow->property("spacing").toDouble();
    ASSERT_GT(gap, 0);
    const QList<QRectF> places = chipPlaces(*view, QStringLiteral("signalFlow"));
    // Each chip follows the one before on its row, or opens the next row below the tallest of the last.
    EXPECT_EQ(places[0].topLeft(), QPointF(0, 0));
    // rowTop identifies the current row and rowBottom is the lowest edge so far. rowBottom needs
    // no reset on a wrap, because a new row starts below it and soon exceeds it.
    double rowTop = 0, rowBottom = places[0].bottom();
    int rows = 1;
    for (int i = 1; i < places.size(); ++i) {
        SCOPED_TRACE(i);
        if (places[i].top() == rowTop) {
            // QRectF::right() is left plus width, without the off-by-one of QRect. With a gap of
            // 6, a chip ending at 80 puts the next one at 86.
            EXPECT_EQ(places[i].left(), places[i - 1].right() + gap);
            EXPECT_LE(places[i].right(), flow->width());
        } else {
            // A wrap must also have been necessary. In a flow 280 wide with a gap of 6, a chip 60
            // wide after one ending at 230 would reach 296, so it belongs on the next row.
            EXPECT_EQ(places[i].left(), 0);
            EXPECT_EQ(places[i].top(), rowBottom + gap);
            // It was wrapped because it did not fit after the last chip.
            EXPECT_GT(places[i - 1].right() + gap + places[i].width(), flow->width());
            rowTop = places[i].top();
            ++rows;
        }
        rowBottom = std::max(rowBottom, places[i].bottom());
    }
    // Ensures that the wrapping branch above really ran; with the chips all on one row its checks
    // would pass unseen.
    EXPECT_GE(rows, 3);
    EXPECT_EQ(flow->implicitHeight(), rowBottom);
    ASSERT_TRUE(waitUntil([&] { return settled(*view); }, 5000));
    view->screenshot(QStringLiteral("objections-signals-wrapped"));

    // Too wide for the column: alone on its row, overflowing instead of shrinking.
    auto narrow = showObjections(model, 160);
    ASSERT_TRUE(narrow->root);
    ASSERT_TRUE(waitUntil([&] { return chipPlaces(*narrow, QStringLiteral("signalFlow")).size() == 8; }, 5000));
    QCoreApplication::processEvents();
    const QRectF wide = chipPlaces(*narrow, QStringLiteral("signalFlow")).last();
    const double width = narrow->find(QStringLiteral("signalFlow"))->width();
    EXPECT_GT(wide.width(), width);
    EXPECT_EQ(wide.left(), 0);
    // Index 6 is the chip just before the wide one. A greater top shows that the wide chip opened
    // a row of its own instead of following on.
    EXPECT_GT(wide.top(), chipPlaces(*narrow, QStringLiteral("signalFlow"))[6].top());
    ASSERT_TRUE(waitUntil([&] { return settled(*narrow); }, 5000));
    narrow->screenshot(QStringLiteral("objections-signal-overflow"));
}

TEST(ObjectionsSignalsView, CandidatesFadeInAndOutInPlaceAndTheRowFollows) {
    ObjectionsSignalsViewModel model;
    auto view = showObjections(model, 420);
    ASSERT_TRUE(view->root);
    auto* row = view->find(QStringLiteral("candidateChipRow"));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isVisible());
    // Counts the chips that are drawn, including those still fading out, so it can exceed the
    // row's count property, which covers only the ones that stay.
    const auto pills = [&] {
        // Dropped delegates go with the next deferred delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return chipPlaces(*view, QStringLiteral("candidateFlow")).size();
    };
    // The names follow the current index, so after the oldest chip is dropped, index 0 means the
    // chip that was at 1.
    const auto pill = [&](int index) { return view->find(QStringLiteral("candidateChip%1").arg(index)); };

    deliver(model, candidate(QStringLiteral("price")));
    ASSERT_TRUE(pill(0));
    // It comes in from nothing, and so does the row's height.
    EXPECT_LT(pill(0)->opacity(), 0.55);
    EXPECT_LT(row->height(), row->property("topPadding").toDouble() + pill(0)->height());
    ASSERT_TRUE(waitUntil([&] { return pill(0)->opacity() == 0.55; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return row->height() == 6 + pill(0)->height(); }, 5000));

    deliver(model, candidate(QStringLiteral("timing")));
    ASSERT_TRUE(waitUntil([&] { return pill(1) && pill(1)->opacity() == 0.55; }, 5000));
    const QPointF timingPlace = pill(1)->position();
    EXPECT_GT(timingPlace.x(), 0);

    // A third: the oldest fades out where it stands while the newest fades in.
    deliver(model, candidate(QStringLiteral("authority")));
    ASSERT_EQ(pills(), 3);
    // Valid only until the faded chip is dropped. After that wait the test goes back to looking
    // chips up by index.
    QQuickItem* leaving = pill(0);
    EXPECT_TRUE(leaving->property("isLeaving").toBool());
    EXPECT_EQ(leaving->position(), QPointF(0, 0));
    EXPECT_EQ(view->find<QObject>(QStringLiteral("candidateChipRow"))->property("count").toInt(), 2);
    ASSERT_TRUE(waitUntil([&] { return pills() == 2; }, 5000)) << "the faded chip is dropped";
    // The tag "timing" is drawn in capitals behind a U+26A1 sign.
    EXPECT_EQ(pill(0)->findChild<QQuickItem*>(QStringLiteral("chipLabel"))->property("text").toString(),
              QStringLiteral("\u26A1 TIMING"));
    // The one that stayed slides into the freed place.
    ASSERT_TRUE(waitUntil([&] { return pill(0)->position() == QPointF(0, 0) && pill(1)->opacity() == 0.55; }, 5000));
    view->screenshot(QStringLiteral("objections-candidates"));

    // Fires take the rest away; the row stays while they fade, then goes.
    deliver(model, objection(QStringLiteral("timing")));
    deliver(model, objection(QStringLiteral("authority")));
    EXPECT_TRUE(row->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !row->isVisible() && pills() == 0; }, 5000));
}

TEST(SayThisHero, ANewPhraseCrossFadesWithTheOldOne) {
    // The phrase is a plain property of the view, so no view model is needed here.
    LiveView hero(QStringLiteral("SayThisHero.qml"),
                  {{QStringLiteral("phrase"), QStringLiteral("How many people would use it?")}}, QSize(420, 220));
    ASSERT_TRUE(hero.root);
    auto* incoming = hero.find(QStringLiteral("sayThisPhrase"));
    auto* outgoing = hero.find(QStringLiteral("outgoingPhrase"));
    // The first phrase is simply there.
    EXPECT_EQ(incoming->opacity(), 1);
    EXPECT_FALSE(outgoing->isVisible());

    // The new text moves into the incoming item and the old one into the outgoing item within this
    // call. The checks that follow therefore do not wait, and they catch the fade at its start.
    hero.root->setProperty("phrase", QStringLiteral("Who else signs off on this?"));
    EXPECT_EQ(incoming->property("text").toString(), QStringLiteral("Who else signs off on this?"));
    EXPECT_EQ(outgoing->property("text").toString(), QStringLiteral("How many people would use it?"));
    EXPECT_TRUE(outgoing->isVisible());
    EXPECT_LT(incoming->opacity(), 1);
    ASSERT_TRUE(waitUntil([&] { return incoming->opacity() == 1 && !outgoing->isVisible(); }, 5000));
    hero.screenshot(QStringLiteral("say-this-after-cross-fade"));
}
