/*
 * Tests the uplink that turns queued audio frames into JSON messages, adds heartbeats, and pauses
 * a channel when the server reports queue pressure. The fixture joins a frame queue, a recording
 * sender and a manual clock, so frames go in at one end and parsed messages come out at the other.
 * Time moves when a test advances the clock, and waits let the uplink's tasks catch up before
 * counters, logs or messages are compared. One separate test pins the exact encoded bytes.
 */
#include "ManualClock.h"
#include "WaitUntil.h"

#include "Core/Logging.h"
#include "LiveStream/AudioUplink.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

const QString kUplink = QStringLiteral("audio-uplink");

// Stores the raw bytes of successful sends and parses them on reading. The mutex lets a test read
// the list while the uplink may be adding to it.
class RecordingSender final : public WebSocketSendProviding {
public:
    bool failing = false;

    QCoro::Task<tl::expected<void, WSSendError>> send(QByteArray bytes) override {
        QMutexLocker lock(&m_mutex);
        // Returns before the append, so a failed message does not show up in sent().
        if (failing) co_return tl::unexpected(WSSendError(SocketFailure{QStringLiteral("broken pipe")}));
        m_sent.append(bytes);
        co_return {};
    }
    QList<QJsonObject> sent() {
        QMutexLocker lock(&m_mutex);
        QList<QJsonObject> out;
        for (const auto& b : std::as_const(m_sent)) out.append(QJsonDocument::fromJson(b).object());
        return out;
    }
    // Builds "type:" followed by channel and sequence, such as "audio.chunk:rep1". A heartbeat has
    // neither member, so it reads "client.heartbeat:0".
    QStringList sentTypes() {
        QStringList out;
        for (const auto& o : sent())
            out.append(o.value(QLatin1StringView("type")).toString() + QLatin1Char(':') +
                       o.value(QLatin1StringView("channel")).toString() +
                       QString::number(o.value(QLatin1StringView("sequence")).toInteger()));
        return out;
    }

private:
    QMutex m_mutex;
    QList<QByteArray> m_sent;
};

// The fixed time has 123 ms in it, which lets the encoding test tell millisecond output from whole
// seconds.
TaggedAudioFrame frame(AudioChannel channel, std::uint64_t sequence) {
    return {channel, sequence, QDateTime(QDate(2025, 1, 31), QTime(9, 15, 2, 123), Qt::UTC), QByteArray(1600, '\x01')};
}

// Takes plain text for channel and level so that tests can also send values the uplink does not
// know.
AudioQueuePressure pressure(const char* channel, const char* level) {
    return {QStringLiteral("audio.queue_pressure"), 1, {}, QString::fromLatin1(channel), QString::fromLatin1(level)};
}

class AudioUplinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The durations are in nanoseconds: a heartbeat every 5 s and an automatic resume 2 s
        // after a pause.
        uplink = std::make_unique<AudioUplink>(sender, 5'000'000'000ULL, 2'000'000'000ULL, std::nullopt, clock.wallClock(),
                                               clock.sleepFunction());
        uplink->start(frames);
        ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));  // the heartbeat is armed
    }
    // Waits for stop() before the uplink is destroyed. One test has already stopped it by then, so
    // a second stop() must be harmless.
    void TearDown() override {
        QCoro::waitFor(uplink->stop());
        uplink.reset();
    }
    // Waits until the event is consumed, so frames pushed afterwards meet the new pause state.
    void apply(const char* channel, const char* level) {
        QCoro::waitFor(uplink->consume(WSInboundEvent(pressure(channel, level))));
    }
    // Needs exactly n messages and an empty queue; one message too many makes the wait time out
    // and return false.
    bool sentCount(int n) {
        return waitUntil([&] { return sender.sent().size() == n && frames.size() == 0; });
    }

    ManualClock clock;
    RecordingSender sender;
    AsyncQueue<TaggedAudioFrame> frames;
    std::unique_ptr<AudioUplink> uplink;
    LogCapture logs;
};

}  // namespace

TEST(AudioUplinkEncoding, ChunksAndHeartbeatsCarryMillisecondsAndTheExactMembers) {
    // The sequence is 2^64 - 1, the largest unsigned 64-bit value, which a signed integer or a
    // double cannot hold exactly.
    const QByteArray chunk = encodeAudioChunk(frame(AudioChannel::Customer, 18446744073709551615ULL));
    const QJsonObject object = QJsonDocument::fromJson(chunk).object();
    // QJsonObject::keys() is sorted, so this pins the set of members and not their order in the
    // message.
    EXPECT_EQ(object.keys(), (QStringList{"channel", "payload", "sequence", "timestamp", "type", "version"}));
    EXPECT_EQ(object.value(QLatin1StringView("timestamp")).toString(), QStringLiteral("2025-01-31T09:15:02.123Z"));
    // Base64 writes 4 characters for each started group of 3 bytes: 1600 bytes make 534 groups,
    // and 534 * 4 = 2136.
    EXPECT_EQ(object.value(QLatin1StringView("payload")).toString().size(), 2136);
    EXPECT_EQ(QByteArray::fromBase64(object.value(QLatin1StringView("payload")).toString().toLatin1()), QByteArray(1600, '\x01'));
    // Compares raw text because parsing could round the number; it also pins sequence as the last
    // member.
    EXPECT_TRUE(chunk.endsWith(R"("sequence":18446744073709551615})"));

    // The uplink's writer and the AudioChunk record agree on everything but the fraction of a second.
    const TaggedAudioFrame repFrame = frame(AudioChannel::Rep, 42);
    QJsonObject uplinkForm = QJsonDocument::fromJson(encodeAudioChunk(repFrame)).object();
    const auto recordForm = encodeRecord(AudioChunk{QStringLiteral("audio.chunk"), 1, repFrame.timestamp, QStringLiteral("rep"),
                                                    QString::fromLatin1(repFrame.payload.toBase64()), 42, std::nullopt});
    ASSERT_TRUE(recordForm);
    EXPECT_EQ(recordForm->value(QLatin1StringView("timestamp")).toString(), QStringLiteral("2025-01-31T09:15:02Z"));
    // The record form drops the .123, so its timestamp is copied over before the two objects are
    // compared.
    uplinkForm.insert(QLatin1StringView("timestamp"), recordForm->value(QLatin1StringView("timestamp")));
    EXPECT_EQ(uplinkForm, *recordForm);
    EXPECT_FALSE(chunk.contains(' '));
    // The fraction is written even when it is zero, here as .000.
    EXPECT_EQ(encodeHeartbeat(QDateTime(QDate(2025, 1, 31), QTime(9, 15, 2), Qt::UTC)),
              QByteArray(R"({"type":"client.heartbeat","version":1,"timestamp":"2025-01-31T09:15:02.000Z"})"));
}

TEST_F(AudioUplinkTest, SendsFramesInOrderAndAHeartbeatEveryInterval) {
    frames.push(frame(AudioChannel::Rep, 1));
    frames.push(frame(AudioChannel::Customer, 1));
    ASSERT_TRUE(sentCount(2));
    EXPECT_TRUE(logs.contains(kUplink, LogLevel::Info, QStringLiteral("Audio uplink started.")));

    clock.advance(5s);
    ASSERT_TRUE(sentCount(3));
    // The next heartbeat sleep must be registered before time moves again, or the second advance
    // could pass without waking it.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(5s);
    ASSERT_TRUE(sentCount(4));
    EXPECT_EQ(sender.sentTypes(),
              (QStringList{"audio.chunk:rep1", "audio.chunk:customer1", "client.heartbeat:0", "client.heartbeat:0"}));
    // Index 3 is the second heartbeat, stamped after two advances of 5 s, hence ten seconds past
    // the clock's starting minute.
    EXPECT_EQ(sender.sent()[3].value(QLatin1StringView("timestamp")).toString(), QStringLiteral("2026-01-15T09:00:10.000Z"));
    // One sleep from the start and one after each of the two heartbeats.
    EXPECT_EQ(clock.requestedSleeps(), (std::vector<std::chrono::nanoseconds>{5s, 5s, 5s}));
}

TEST_F(AudioUplinkTest, HighPausesOneChannelUntilOk) {
    apply("customer", "high");
    // The paused channel's frame goes first: with frames handled in order, the Rep message
    // arriving proves that this one has already been dropped.
    frames.push(frame(AudioChannel::Customer, 1));
    frames.push(frame(AudioChannel::Rep, 1));
    ASSERT_TRUE(sentCount(1));
    apply("customer", "ok");
    frames.push(frame(AudioChannel::Customer, 2));
    ASSERT_TRUE(sentCount(2));
    clock.advance(2s);  // the cancelled timer must not count
    QCoreApplication::processEvents();

    EXPECT_EQ(sender.sentTypes(), (QStringList{"audio.chunk:rep1", "audio.chunk:customer2"}));
    EXPECT_EQ(uplink->pausedDropCount(), 1);
    // A frame dropped during a pause counts in both totals.
    EXPECT_EQ(uplink->droppedFrameCount(), 1);
    EXPECT_EQ(uplink->autoResumeFiredCount(), 0);
    // Skips the "Audio uplink started." line; the same is done wherever mid(1) is used.
    EXPECT_EQ(logs.messages(kUplink).mid(1),
              (QStringList{"Backpressure HIGH on channel=customer — pausing sendChunk and arming 2000 ms auto-resume timer.",
                           "Backpressure OK on channel=customer — resuming sendChunk."}));
}

TEST_F(AudioUplinkTest, WithoutOkAChannelResumesAfterTheDelayOfTheFirstHigh) {
    apply("rep", "high");
    // The second high comes 500 ms into the pause. With 1500 ms more the 2000 ms of the first are
    // up, whereas a restarted timer would run until 2500 ms.
    clock.advance(500ms);
    apply("rep", "high");
    EXPECT_EQ(uplink->suppressedHighCount(), 1);
    EXPECT_TRUE(
        logs.contains(kUplink, LogLevel::Debug,
                      QStringLiteral("Backpressure HIGH on channel=rep — already paused; timer not reset (suppressed=1).")));
    clock.advance(1500ms);
    // Counts go up just before their lines are written: wait for the lines.
    ASSERT_TRUE(waitUntil([&] {
        return logs.contains(
            kUplink, LogLevel::Info,
            QStringLiteral("Backpressure auto-resume on channel=rep — no `ok` arrived within timeout (auto-resumes=1)."));
    }));
    frames.push(frame(AudioChannel::Rep, 7));
    ASSERT_TRUE(sentCount(1));

    // A channel no frame uses still arms and fires its timer; its name is logged as sent.
    apply("video%1", "high");
    // A %1 inside the name must come out literally; a later QString::arg() step on the same text
    // would replace it.
    EXPECT_EQ(logs.messages(kUplink).last(),
              QStringLiteral("Backpressure HIGH on channel=video%1 — pausing sendChunk and arming 2000 ms auto-resume timer."));
    clock.advance(2s);
    // The resume count is shared by the channels: rep made it 1 and this one makes it 2.
    ASSERT_TRUE(waitUntil([&] {
        return logs.messages(kUplink).last() ==
               QStringLiteral("Backpressure auto-resume on channel=video%1 — no `ok` arrived within timeout (auto-resumes=2).");
    }));
}

TEST_F(AudioUplinkTest, UnknownLevelsAndOkWithoutPauseChangeNothing) {
    // Levels are matched by case, so "HIGH" is unknown and, unlike "high", does not pause the
    // channel.
    apply("rep", "HIGH");
    apply("rep", "low");
    apply("customer", "ok");
    frames.push(frame(AudioChannel::Rep, 1));
    ASSERT_TRUE(sentCount(1));
    EXPECT_EQ(logs.messages(kUplink).mid(1), (QStringList{"Unknown audio.queue_pressure level=HIGH on channel=rep — ignoring.",
                                                          "Unknown audio.queue_pressure level=low on channel=rep — ignoring.",
                                                          "Backpressure OK on channel=customer — resuming sendChunk."}));
    // The one sleeper is the heartbeat, so none of these events armed a resume timer.
    EXPECT_EQ(clock.pendingSleepers(), 1u);
}

TEST_F(AudioUplinkTest, AFailedSendCostsOneFrameAndStopReportsTheCounters) {
    sender.failing = true;
    frames.push(frame(AudioChannel::Customer, 9));
    // The count goes up just before the line is written: wait for the line.
    ASSERT_TRUE(waitUntil(
        [&] { return logs.contains(kUplink, LogLevel::Error, QStringLiteral("Dropped <private> frame seq=9: broken pipe")); }));
    // A failed send raises the overall drop count but not the count of drops made while paused.
    EXPECT_EQ(uplink->droppedFrameCount(), 1);
    EXPECT_EQ(uplink->pausedDropCount(), 0);
    // A failed heartbeat is logged but is not a dropped frame: the closing line below still says
    // dropped=1.
    clock.advance(5s);
    ASSERT_TRUE(waitUntil(
        [&] { return logs.contains(kUplink, LogLevel::Error, QStringLiteral("Failed to send heartbeat: broken pipe")); }));

    // Arms the resume timer, so that stop() has both it and the heartbeat to cancel.
    apply("customer", "high");
    QCoro::waitFor(uplink->stop());
    EXPECT_EQ(logs.messages(kUplink).last(),
              QStringLiteral("Audio uplink stopped. dropped=1 (paused-drops=0, HIGH-suppressed=0, auto-resumes=0)."));
    EXPECT_EQ(clock.pendingSleepers(), 0u);  // heartbeat and timer cancelled
    // Goes past both the 2 s resume and the 5 s heartbeat, so a timer that survived stop() would
    // raise the count checked next.
    clock.advance(5s);
    QCoreApplication::processEvents();
    EXPECT_EQ(uplink->autoResumeFiredCount(), 0);
    EXPECT_TRUE(frames.isFinished());
}
