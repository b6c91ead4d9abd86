/*
 * Tests two helpers behind the views without loading any QML. FadingChipList mirrors a source list
 * of chips but keeps a removed chip as a leaving row until release() is called with its key.
 * GuidanceRenderReport tells the view model when a receipt has been drawn, once per receipt and
 * only while it is on screen. Both are driven through real view models, and results are read
 * directly after each call, without waiting.
 */
#include "LiveWindow/FadingChipList.h"
#include "LiveWindow/GuidanceRenderReport.h"

#include "Guidance/ObjectionsSignalsViewModel.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace tx;

namespace {

void deliver(ObjectionsSignalsViewModel& model, WSInboundEvent event) { QCoro::waitFor(model.consume(std::move(event))); }

ObjectionCandidate candidate(const QString& tag) {
    ObjectionCandidate event;
    event.type = QStringLiteral("objection.candidate");
    event.tag = tag;
    event.matchedPhrase = QStringLiteral("sounds expensive");
    return event;
}

// The tag is what matters here: it names the candidate that the fire takes out of the source list.
ObjectionFire fire(const QString& tag) {
    ObjectionFire event;
    event.type = QStringLiteral("objection.fire");
    event.objectionId = QStringLiteral("o-1");
    event.tag = tag;
    return event;
}

// Each row as label, with a trailing "*" while it leaves.
QStringList drawn(const FadingChipList& list) {
    // Roles are looked up by name, the way QML sees them, so the tests do not depend on the
    // numbers behind them.
    const auto roles = list.roleNames();
    const int label = roles.key("label"), leaving = roles.key("isLeaving");
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex index = list.index(row);
        rows.append(index.data(label).toString() + (index.data(leaving).toBool() ? QStringLiteral("*") : QString()));
    }
    return rows;
}

// The key stays with a chip while its row number shifts, which makes it the right handle for
// release().
int keyOf(const FadingChipList& list, int row) { return list.index(row).data(list.roleNames().key("rowKey")).toInt(); }

GuidanceUpdate update(const QString& kind) {
    GuidanceUpdate u;
    u.type = QStringLiteral("guidance.update");
    u.direction.kind = kind;
    return u;
}

}  // namespace

TEST(FadingChipList, RemovedChipsStayInPlaceUntilReleased) {
    ObjectionsSignalsViewModel model;
    deliver(model, candidate(QStringLiteral("price")));
    FadingChipList list;
    list.setSource(model.candidateChipList());
    EXPECT_EQ(drawn(list), QStringList{QStringLiteral("price")});

    deliver(model, candidate(QStringLiteral("timing")));
    deliver(model, candidate(QStringLiteral("authority")));
    // The oldest leaves from the front, the newest comes in at the end.
    EXPECT_EQ(drawn(list), (QStringList{QStringLiteral("price*"), QStringLiteral("timing"), QStringLiteral("authority")}));
    // Three rows are drawn but only two are present, because the leaving "price" is not counted.
    EXPECT_EQ(list.presentCount(), 2);
    // Taken before the next changes, while "price" is at row 0 and "timing" at row 1.
    const int priceKey = keyOf(list, 0), timingKey = keyOf(list, 1);

    // A fire takes its candidate away; a new one goes after the last present chip.
    deliver(model, fire(QStringLiteral("authority")));
    // "authority" is now leaving at the end, so "need" goes in directly after "timing", the last
    // present chip, and in front of "authority*".
    deliver(model, candidate(QStringLiteral("need")));
    EXPECT_EQ(drawn(list), (QStringList{QStringLiteral("price*"), QStringLiteral("timing"), QStringLiteral("need"),
                                        QStringLiteral("authority*")}));
    EXPECT_EQ(keyOf(list, 1), timingKey) << "a chip keeps its key while others come and go";

    // Only a leaving row can be released, and only its own.
    list.release(timingKey);
    list.release(priceKey);
    list.release(priceKey);
    EXPECT_EQ(drawn(list), (QStringList{QStringLiteral("timing"), QStringLiteral("need"), QStringLiteral("authority*")}));
    list.release(keyOf(list, 2));
    EXPECT_EQ(drawn(list), (QStringList{QStringLiteral("timing"), QStringLiteral("need")}));
    EXPECT_EQ(list.count(), 2);

    // A new source is drawn as it is, without leaving rows.
    ObjectionsSignalsViewModel other;
    list.setSource(other.candidateChipList());
    EXPECT_TRUE(drawn(list).isEmpty());
}

TEST(GuidanceRenderReport, ReportsEachReceiptOnceWhileOnScreen) {
    GuidanceViewModel model;
    QList<std::pair<QUuid, QDateTime>> reports;
    model.onReceiptRendered = [&](const QUuid& receipt, const QDateTime& at) { reports.append({receipt, at}); };
    const QDateTime drawnAt = QDateTime::fromString(QStringLiteral("2026-03-04T10:15:42Z"), Qt::ISODate);
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid(), third = QUuid::createUuid();

    GuidanceRenderReport report;
    // A fixed clock makes the reported time predictable, so the whole pair can be compared.
    report.setClock([&] { return drawnAt; });
    report.setViewModel(&model);
    report.setOnScreen(true);
    EXPECT_TRUE(reports.isEmpty()) << "no receipt yet";

    model.applyGuidanceUpdate(update(QStringLiteral("explore_pain")), drawnAt, first);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], std::pair(first, drawnAt));
    // A language change alters the text but not the receipt, so no second report may follow.
    model.setLanguage(GuidanceLanguage::De);
    EXPECT_EQ(reports.size(), 1);

    // Off screen: nothing drawn, nothing reported; shown again, the current receipt is.
    report.setOnScreen(false);
    model.applyGuidanceUpdate(update(QStringLiteral("build_value")), drawnAt, second);
    EXPECT_EQ(reports.size(), 1);
    // Only the receipt current at this moment is reported, and it is the second one, which arrived
    // while off screen.
    report.setOnScreen(true);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1].first, second);

    model.applyGuidanceUpdate(update(QStringLiteral("wrap_up")), drawnAt, third);
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[2].first, third);

    // After the reset there is no receipt left, so going off and on screen again has nothing to
    // report.
    model.resetForNewCall();
    report.setOnScreen(false);
    report.setOnScreen(true);
    EXPECT_EQ(reports.size(), 3);
}
