/*
 * Checks the pre-flight steps' pure helpers with hand-computed values, then drives the call app
 * picker against a scripted process list. The helper tests feed small PCM buffers, byte counts and
 * errors straight to static functions, so they need no step object. The picker tests share a
 * fixture whose listing seam returns whatever groups the test has set and records the filter flag
 * it was given. Changing that list and refreshing imitates apps starting and quitting, and the
 * results are read from the picker, the state and the stored preferences.
 */
#include "PreFlight/CallAppPicker.h"
#include "PreFlight/CaptureStep.h"
#include "PreFlight/CreditStep.h"
#include "PreFlight/PlaybackStep.h"

#include "PreFlightTestSupport.h"

#include <QtEndian>

using namespace tx;
using namespace tx::test;

namespace {

QByteArray samples(const QList<qint16>& values) {
    // Uninitialized storage is fine because the loop writes both bytes of each sample.
    QByteArray pcm(values.size() * 2, Qt::Uninitialized);
    for (int i = 0; i < values.size(); ++i) qToLittleEndian(values[i], pcm.data() + 2 * i);
    return pcm;
}

TEST(CaptureLevel, RMSOfOneFrame) {
    // Full scale is 32768, so a constant 16384 gives 16384 / 32768 = 0.5.
    EXPECT_FLOAT_EQ(CaptureStep::calculateRMS(samples(QList<qint16>(800, 16384))), 0.5f);
    EXPECT_FLOAT_EQ(CaptureStep::calculateRMS(samples({-32768, -32768})), 1.0f);
    EXPECT_FLOAT_EQ(CaptureStep::calculateRMS(QByteArray()), 0.0f);
    // One byte holds no complete sample, so the result is zero, as for empty input.
    EXPECT_FLOAT_EQ(CaptureStep::calculateRMS(QByteArray(1, '\x7f')), 0.0f);
    EXPECT_FLOAT_EQ(CaptureStep::calculateRMS(samples({16384}) + QByteArray(1, '\x7f')), 0.5f);  // odd byte ignored
}

TEST(CaptureLevel, StartFailureTexts) {
    EXPECT_EQ(CaptureStep::startFailureMessage(SystemAudioCaptureError::processNotFound(812)),
              "The selected app is no longer running. Go back and pick another.");
    EXPECT_EQ(CaptureStep::startFailureMessage(SystemAudioCaptureError::of(SystemAudioCaptureError::Kind::FormatUnavailable)),
              "System audio capture failed. Restart the app and try again.");
    EXPECT_EQ(CaptureStep::startFailureMessage(MicPermissionDeniedError{}),
              "Microphone access denied. Grant access in your sound settings.");
    // Just the prefix is checked; the rest of the text depends on the error.
    EXPECT_TRUE(CaptureStep::startFailureMessage(MicCaptureError::UnsupportedInputFormat).startsWith("Audio capture failed: "));
}

TEST(PlaybackWaveform, Buckets) {
    const QList<double> flat(14, 0.15);
    EXPECT_TRUE(PlaybackStep::waveformBuckets(samples({1, 2}), 0).isEmpty());
    EXPECT_EQ(PlaybackStep::waveformBuckets({}, 14), flat);
    // 26 bytes are 13 samples, one short of a sample per bar, so the flat shape comes back.
    EXPECT_EQ(PlaybackStep::waveformBuckets(QByteArray(26, '\x10'), 14), flat);
    // There are enough samples here, but all are silent: with a peak of zero there is nothing to
    // scale by.
    EXPECT_EQ(PlaybackStep::waveformBuckets(QByteArray(960, '\0'), 14), flat);

    // 30 samples, 14 bars: two samples a bar, the last two unused.
    QList<qint16> values(30, 0);
    values[0] = values[1] = 1000;     // bar 0: loudest
    values[2] = values[3] = 500;      // bar 1: half
    values[4] = values[5] = 100;      // bar 2: a tenth, raised to the floor
    // Were these counted, the peak would be 30000 and bar 0 would drop from 1.0 to the floor.
    values[28] = values[29] = 30000;  // unused
    const QList<double> bars = PlaybackStep::waveformBuckets(samples(values), 14);
    ASSERT_EQ(bars.size(), 14);
    EXPECT_DOUBLE_EQ(bars[0], 1.0);
    EXPECT_DOUBLE_EQ(bars[1], 0.5);
    EXPECT_DOUBLE_EQ(bars[2], 0.15);
    EXPECT_DOUBLE_EQ(bars[13], 0.15);
}

TEST(PlaybackWaveform, DurationAndPlayedBars) {
    EXPECT_EQ(PlaybackStep::durationText(0), "0:00");
    // 32000 bytes make one second: 960000 / 32000 = 30.
    EXPECT_EQ(PlaybackStep::durationText(960000), "0:30");
    // 60.5 seconds shows as 1:01, so the fraction isn't cut off.
    EXPECT_EQ(PlaybackStep::durationText(1936000), "1:01");
    EXPECT_EQ(PlaybackStep::durationText(31999), "0:01");
    // Half of the duration fills half of the bars: 14 * 15 / 30 = 7. Positions past the end stop
    // at 14, and a zero duration gives 0 rather than a division by zero.
    EXPECT_EQ(PlaybackStep::playedBarCount(15, 30, 14), 7);
    EXPECT_EQ(PlaybackStep::playedBarCount(30, 30, 14), 14);
    EXPECT_EQ(PlaybackStep::playedBarCount(45, 30, 14), 14);
    EXPECT_EQ(PlaybackStep::playedBarCount(5, 0, 14), 0);
}

TEST(CreditTexts, FixedFormats) {
    EXPECT_EQ(CreditStep::balanceTextOf(12500), "12500");
    EXPECT_EQ(CreditStep::balanceTextOf(-3), "-3");
    // The period allowance gets a thousands separator, unlike the balance above; without an
    // allowance that whole part is left out.
    EXPECT_EQ(CreditStep::captionTextOf(QVariant::fromValue(qint64(20000))), "credits remaining · 20,000 per period");
    EXPECT_EQ(CreditStep::captionTextOf(QVariant()), "credits remaining");
}

class PickerTest : public ::testing::Test {
protected:
    PickerTest() : state(*dev.service, prefs.store, seams()) { picker.setState(&state); }
    PreFlightSeams seams() {
        PreFlightSeams s;
        // Reads the list at call time, so a test can replace it between refreshes. Capturing this
        // ties the seam to the fixture's lifetime.
        s.listProcessGroups = [this](bool filter) {
            filters.append(filter);
            return listed;
        };
        return s;
    }
    static AudioProcessGroup group(QString name, QList<qint32> pids, std::optional<QString> path) {
        QList<AudioProcess> processes;
        for (qint32 pid : pids) processes.append({pid, name, QString("org.example.") + name, std::nullopt});
        return AudioProcessGroup(name, QString("org.example.") + name, path, processes);
    }

    DevBackendFixture dev;
    ScratchPreferences prefs;
    // Declared before the state and picker, so that the list and the filter record exist before
    // either is built and outlive both.
    QList<AudioProcessGroup> listed;
    QList<bool> filters;
    PreFlightState state;
    CallAppPicker picker;
};

TEST_F(PickerTest, ListSelectionFilterAndContinue) {
    listed = {group("Meet", {10, 11, 12}, QString("/opt/Meet")), group("Voice", {20}, std::nullopt)};
    picker.refreshProcesses();
    ASSERT_EQ(picker.processes().size(), 2);
    EXPECT_EQ(picker.processes()[0].toMap()["processLine"].toString(), "3 processes");
    EXPECT_EQ(picker.processes()[1].toMap()["processLine"].toString(), "PID 20");
    // A group without a path is identified by its PID instead; one with a path uses the path, as
    // the selection below does.
    EXPECT_EQ(picker.processes()[1].toMap()["id"].toString(), "pid-20");

    picker.setSelectedGroupID("/opt/Meet");
    picker.continueWithSelection();
    // The first PID of the group stands for it, while the full list is kept beside it.
    EXPECT_EQ(state.selectedProcessPID(), 10);
    EXPECT_EQ(state.selectedProcessPIDs(), (QList<qint32>{10, 11, 12}));
    EXPECT_EQ(prefs.store.captureTarget(),
              PersistedCaptureTarget::app(QString("org.example.Meet"), "Meet", QString("/opt/Meet")));

    // The chosen app quits: its selection goes with it.
    listed = {group("Voice", {20}, std::nullopt)};
    picker.refreshProcesses();
    EXPECT_FALSE(picker.hasSelection());
    // Sets a known step first, so that an unwanted advance would show in the check below.
    state.goToStep(PreFlightState::StepKind::ProcessPicker);
    picker.setSelectedGroupID("/opt/Meet");
    picker.continueWithSelection();  // not listed: nothing happens
    EXPECT_EQ(state.stepKind(), PreFlightState::StepKind::ProcessPicker);

    picker.toggleFilter();
    EXPECT_TRUE(picker.showAllSources());
    // Two explicit refreshes pass true; the toggle lists again by itself, with false.
    EXPECT_EQ(filters, (QList<bool>{true, true, false}));
}

}  // namespace
