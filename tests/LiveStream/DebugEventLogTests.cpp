/*
 * Checks how decoded live events become log entries, and how the log behaves as a bounded Qt list
 * model. Short JSON fragments are wrapped in a common envelope and run through the real decoder,
 * so the formatting checks cover decoding too. The log tests feed events in one by one, waiting
 * for each consume to finish, then compare the stored entries, the receipt callback and the
 * model's roles and signals. The limit of 100 entries is the rule behind the numbers there.
 */
#include "WaitUntil.h"

#include "LiveStream/DebugEventLog.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tx;

namespace {
constexpr auto kEnvelope = R"("version":1,"timestamp":"2025-03-01T14:05:09Z")";

WSInboundEvent event(const QString& type, const QString& fields) {
    // The three arguments go in with one arg call, so a percent sign inside the fields is not
    // taken for a placeholder. The comma comes with the fields: with none, the envelope ends the
    // object and the JSON stays valid.
    const QString json = QStringLiteral(R"({"type":"%1",%2%3})")
                             .arg(type, QString::fromLatin1(kEnvelope), fields.isEmpty() ? QString() : QLatin1Char(',') + fields);
    auto decoded = decodeInboundEvent(json.toUtf8());
    EXPECT_TRUE(decoded) << qPrintable(json);
    // EXPECT_TRUE records a failure but does not stop the test, so a value is still needed here
    // when decoding fails.
    return decoded.value_or(UnknownEvent{});
}
}  // namespace

TEST(DebugEventEntry, FormatsOneLinePerEvent) {
    struct Case {
        QString type, fields, label, summary;
    };
    // Some rows pin a formatting rule: 120.4 and 340.6 ms round to 120 and 341, 0.5 gets two
    // decimals, a transition without a starting phase shows a dash, and of two goals only the one
    // still open is counted.
    const QList<Case> cases = {
        {"transcript.delta", R"("speaker":"rep","text":"Hi","is_final":true)", "transcript.delta", R"(rep: "Hi" (final))"},
        {"chip.update", R"("chip":"mood","value":0.5,"label":"Neutral")", "chip.update", "mood=0.50 (Neutral)"},
        {"phase.transition", R"("to_phase":"close","phase_index":2)", "phase.transition", "— → close [#2]"},
        {"intervention.update", R"("phrase":"Ask","sequence":4,"shown_at":"2025-03-01T14:05:09Z")", "intervention.update",
         "#4 help: Ask"},
        {"call.metrics",
         R"("latency_p50_ms":120.4,"latency_p95_ms":340.6,"tokens_used":1,"credits_charged":0,"active_connections":1)",
         "call.metrics", "p50=120ms p95=341ms"},
        {"guidance.update",
         R"("direction":{"kind":"ask","detail":""},"status":"on_track","goals":[{"key":"a","status":"answered","value":""},{"key":"b","status":"open","value":""}],"stage":"s")",
         "guidance.update", "ask — on_track (1 open)"},
        {"signal.candidate", R"("tag":"budget","matched_phrase":"we can","quote":"q")", "signal.candidate",
         R"(budget ⚡"we can")"},
        {"customer.audio_starved", R"("starved":true)", "customer.audio_starved", "starved=true"},
        {"call.auto_end_warning", R"("reason":"idle","seconds_remaining":30)", "call.auto_end_warning", "idle in 30s"},
        {"client.heartbeat", "", "client.heartbeat", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugEventEntry::format(event(c.type, c.fields)), std::pair(c.label, c.summary)) << qPrintable(c.type);
    EXPECT_EQ(DebugEventEntry::format(UnknownEvent{QStringLiteral("foo.bar"), {}}),
              std::pair(QStringLiteral("unknown:foo.bar"), QString()));
    EXPECT_EQ(DebugEventEntry::sequenceOf(event("intervention.release", R"("sequence":5,"reason":"r")")), 5);
    EXPECT_FALSE(DebugEventEntry::sequenceOf(event("call.ended", R"("reason":"r")")));
}

TEST(DebugEventLogViewModel, KeepsTheNewest100AndReportsEachReceipt) {
    DebugEventLogViewModel log;
    QList<QUuid> receipts;
    log.onReceipt = [&](const QUuid& id, const QDateTime&) { receipts.append(id); };
    // Consumed before a call ID is set; this is the entry that must give way below.
    QCoro::waitFor(log.consume(UnknownEvent{QStringLiteral("first"), {}}));
    const QUuid call = QUuid::createUuid();
    log.currentCallID = call;
    // With the one above this makes 101 events, one past the limit, so "first" drops out and "0"
    // becomes the oldest.
    for (int i = 0; i < 100; ++i) QCoro::waitFor(log.consume(UnknownEvent{QString::number(i), {}}));
    ASSERT_EQ(log.entries().size(), 100);
    EXPECT_EQ(log.entries().first().typeLabel, QStringLiteral("unknown:0"));
    EXPECT_EQ(log.entries().last().typeLabel, QStringLiteral("unknown:99"));
    EXPECT_EQ(log.entries().last().callID, call);
    // Receipts count events consumed, not entries kept: the dropped entry was reported too.
    EXPECT_EQ(receipts.size(), 101);
    EXPECT_EQ(receipts.last(), log.entries().last().id);
}

// What a view sees: one row per entry with a role per field, and the oldest
// row leaving as a new one comes once the log is full.
TEST(DebugEventLogViewModel, IsAListModelWithARolePerField) {
    using Model = DebugEventLogViewModel;
    Model log;
    // Attached while the log is empty, so it checks the model's signals through every later insert
    // and removal, and aborts on an inconsistency.
    QAbstractItemModelTester tester(&log, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QUuid call = QUuid::createUuid();
    log.currentCallID = call;
    QCoro::waitFor(log.consume(event("intervention.release", R"("sequence":5,"reason":"r")")));
    QCoro::waitFor(log.consume(UnknownEvent{QStringLiteral("x"), {}}));
    ASSERT_EQ(log.rowCount(), 2);
    const QModelIndex first = log.index(0);
    const DebugEventEntry& entry = log.entries().first();
    EXPECT_EQ(log.data(first, Model::IdRole).toUuid(), entry.id);
    EXPECT_EQ(log.data(first, Model::CallIDRole).toUuid(), call);
    EXPECT_EQ(log.data(first, Model::TimestampRole).toDateTime(), entry.timestamp);
    EXPECT_EQ(log.data(first, Model::TypeLabelRole).toString(), entry.typeLabel);
    EXPECT_EQ(log.data(first, Model::SummaryRole).toString(), entry.summary);
    EXPECT_EQ(log.data(first, Model::SequenceRole).toLongLong(), 5);
    EXPECT_FALSE(log.data(first, Model::RenderedAtRole).isValid());
    // An event without a sequence number gives an invalid QVariant, not a 0 that could pass for a
    // real number.
    EXPECT_FALSE(log.data(log.index(1), Model::SequenceRole).isValid());
    EXPECT_EQ(log.roleNames().value(Model::SummaryRole), QByteArray("summary"));

    QSignalSpy removed(&log, &QAbstractItemModel::rowsRemoved);
    QSignalSpy countChanged(&log, &Model::countChanged);
    // Two rows are already there, so 98 of these fill the log to 100, each changing the count. The
    // 99th pushes out the oldest row and leaves the count at 100: one removal, 98 count changes,
    // and "x" moves up to row 0.
    for (int i = 0; i < 99; ++i) QCoro::waitFor(log.consume(UnknownEvent{QString::number(i), {}}));
    EXPECT_EQ(log.rowCount(), 100);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(countChanged.size(), 98);
    EXPECT_EQ(log.data(log.index(0), Model::TypeLabelRole).toString(), QStringLiteral("unknown:x"));
}
