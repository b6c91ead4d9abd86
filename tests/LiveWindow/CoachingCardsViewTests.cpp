#include "LiveWindowViewSupport.h"

#include "Guidance/DiscoveryViewModel.h"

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
