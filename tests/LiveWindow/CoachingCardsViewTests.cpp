#include "LiveWindowViewSupport.h"

#include "Guidance/DiscoveryViewModel.h"
#include "Guidance/ObjectionsSignalsViewModel.h"

#include <QCoroTask>

using namespace tx;
using namespace tx::test;

namespace {

DiscoveryTick tick(const QString& id) {
    return DiscoveryTick{.type = QStringLiteral("discovery.tick"),
                         .version = 1,
                         .timestamp = {},
                         .itemId = id,
                         .itemName = id,
                         .quote = QStringLiteral("we are five people"),
                         .evidence = std::nullopt};
}

ObjectionFire objection(const QString& tag) {
    ObjectionFire fire;
    fire.type = QStringLiteral("objection.fire");
    fire.objectionId = QStringLiteral("obj-1");
    fire.tag = tag;
    fire.category = QStringLiteral("cost");
    fire.quote = QStringLiteral("Honestly this is more than we budgeted for this year, and I am not sure finance will sign off.");
    fire.responseStrategy =
        QStringLiteral("Anchor on the cost of the problem first, then split the rollout so year one fits the budget.");
    return fire;
}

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

template <typename Model, typename Event>
void deliver(Model& model, Event event) {
    QCoro::waitFor(model.consume(WSInboundEvent{std::move(event)}));
}

std::unique_ptr<LiveView> showDiscovery(DiscoveryViewModel& model) {
    return std::make_unique<LiveView>(QStringLiteral("DiscoveryCoverageView.qml"),
                                      QVariantMap{{QStringLiteral("viewModel"), LiveView::model(&model)}}, QSize(420, 320));
}

}  // namespace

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
    const auto rowName = [&](int row) { return view->find(QStringLiteral("discoveryRow%1").arg(row)); };
    for (int row : {0, 1, 2}) {
        QQuickItem* item = rowName(row);
        ASSERT_TRUE(item) << row;
        auto* hairline = item->findChild<QQuickItem*>(QStringLiteral("hairline"));
        ASSERT_TRUE(hairline) << row;
        EXPECT_EQ(hairline->isVisible(), row != 2) << row;
        auto* name = item->findChild<QQuickItem*>(QStringLiteral("itemName"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->property("lineCount").toInt(), 1) << row;
    }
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
    EXPECT_FALSE(rowName(2));

    deliver(model, tick(QStringLiteral("pain")));
    deliver(model, tick(QStringLiteral("budget")));
    EXPECT_TRUE(waitUntil([&] { return view->text(QStringLiteral("discoveryCount")) == QStringLiteral("2 / 2 covered"); }, 5000));
    view->screenshot(QStringLiteral("discovery-complete"));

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

    deliver(model, candidate(QStringLiteral("price")));
    deliver(model, objection(QStringLiteral("price_too_high_for_this_budget_cycle_and_the_next_one_too")));
    EXPECT_TRUE(waitUntil([&] { return !view->shown(QStringLiteral("listeningRow")); }, 5000));
    auto* objectionCard = view->find(QStringLiteral("objectionCard"));
    ASSERT_TRUE(objectionCard);
    EXPECT_TRUE(objectionCard->isVisible());
    const auto inCard = [](QQuickItem* card, const char* name) {
        auto* item = card->findChild<QQuickItem*>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(inCard(objectionCard, "kindLabel"), QStringLiteral("Objection"));
    EXPECT_TRUE(inCard(objectionCard, "quote").startsWith(QStringLiteral("\u201CHonestly")));
    EXPECT_TRUE(objectionCard->findChild<QQuickItem*>(QStringLiteral("tag"))->property("truncated").toBool());
    EXPECT_GT(objectionCard->findChild<QQuickItem*>(QStringLiteral("response"))->property("lineCount").toInt(), 1);
    EXPECT_TRUE(waitUntil([&] { return objectionCard->opacity() == 1; }, 5000));
    view->screenshot(QStringLiteral("objections-objection"));

    deliver(model, signal(QStringLiteral("s1"), QStringLiteral("timeline")));
    deliver(model, signal(QStringLiteral("s2"), QStringLiteral("budget_confirmed")));
    auto* signalCard = view->find(QStringLiteral("signalCard"));
    ASSERT_TRUE(signalCard);
    EXPECT_TRUE(waitUntil([&] { return signalCard->opacity() == 1 && !objectionCard->isVisible(); }, 5000));
    EXPECT_EQ(inCard(signalCard, "kindLabel"), QStringLiteral("Buying signal"));
    EXPECT_EQ(inCard(signalCard, "tag"), QStringLiteral("budget_confirmed"));
    EXPECT_TRUE(view->shown(QStringLiteral("signalChipStrip")));
    EXPECT_TRUE(view->shown(QStringLiteral("signalChip1")));
    EXPECT_TRUE(view->shown(QStringLiteral("candidateChip0")));
    EXPECT_TRUE(view->text(QStringLiteral("candidateChip0")).isEmpty());
    view->screenshot(QStringLiteral("objections-signal-with-chips"));
}
