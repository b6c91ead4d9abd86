/*
 * Checks the small value types of the audio code and the channel gate directly, without a
 * pipeline, threads or a clock. The first tests pin down the strings, JSON values, equality rules
 * and error texts, where one changed letter is a failure. The gate tests feed customer frames of a
 * known level, then ask the gate for its state or pass a rep frame through it. They depend on the
 * order of frames, since the gate averages over recent ones.
 */
#include "Audio/AudioFrame.h"
#include "Audio/CaptureErrors.h"
#include "Audio/CaptureSupervisor.h"
#include "Audio/CaptureTarget.h"
#include "Audio/ChannelGate.h"
#include "AudioFakes.h"

#include <gtest/gtest.h>

using namespace tx;
using tx::test::constantPcm;

TEST(AudioChannel, OnlyExactLowerCaseRawValuesMakeAChannel) {
    EXPECT_EQ(audioChannelFromRawValue("rep"), AudioChannel::Rep);
    EXPECT_EQ(audioChannelFromRawValue("customer"), AudioChannel::Customer);
    // Neither case nor surrounding space is corrected; such values give no channel.
    for (const char* raw : {"Rep", "REP", "Customer", "CUSTOMER", "", " rep"})
        EXPECT_EQ(audioChannelFromRawValue(raw), std::nullopt) << raw;
    EXPECT_EQ(rawValue(AudioChannel::Customer), "customer");
}

TEST(AudioChannel, JsonIsTheBareRawValue) {
    EXPECT_EQ(toJson(AudioChannel::Rep), QJsonValue("rep"));
    EXPECT_EQ(audioChannelFromJson(QJsonValue("customer")), AudioChannel::Customer);
    EXPECT_EQ(audioChannelFromJson(QJsonValue("speaker")), std::nullopt);
    // A number is refused and not converted to text or to an enum index.
    EXPECT_EQ(audioChannelFromJson(QJsonValue(1)), std::nullopt);
}

TEST(AudioFrame, CaptureTimeTakesPartInEquality) {
    const QDateTime t0 = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    const AudioFrame a{AudioChannel::Rep, constantPcm(5), t0};
    EXPECT_EQ(a, (AudioFrame{AudioChannel::Rep, constantPcm(5), t0}));
    EXPECT_NE(a, (AudioFrame{AudioChannel::Rep, constantPcm(5), t0.addMSecs(50)}));
    EXPECT_NE(a, (AudioFrame{AudioChannel::Customer, constantPcm(5), t0}));
    const TaggedAudioFrame tagged{AudioChannel::Rep, 1, t0, a.pcm};
    // Same channel, time and audio: the sequence number alone makes the two differ.
    EXPECT_NE(tagged, (TaggedAudioFrame{AudioChannel::Rep, 2, t0, a.pcm}));
}

TEST(CaptureTarget, EmptyOrAbsentProcessListBecomesTheOriginalPID) {
    EXPECT_EQ(CaptureTarget(42).originalPIDs, QList<qint32>{42});
    // An explicitly empty list is treated like an absent one, so a target always names at least
    // one process.
    EXPECT_EQ(CaptureTarget(42, QList<qint32>{}).originalPIDs, QList<qint32>{42});
    EXPECT_EQ(CaptureTarget(42, QList<qint32>{42, 43}).originalPIDs, (QList<qint32>{42, 43}));
    EXPECT_EQ(formatProcessIDs({812, 815}), "[812, 815]");
    EXPECT_EQ(formatProcessIDs({}), "[]");
}

TEST(CaptureTarget, TriggersAndSupervisorStatesRoundTripTheirRawValues) {
    // The list is written by hand, so a new trigger has to be added here to be covered.
    for (auto trigger : {RestartTrigger::SilentZeros, RestartTrigger::ArrivalTimeout, RestartTrigger::RouteChanged,
                         RestartTrigger::BackendStarvation, RestartTrigger::IoProcStall})
        EXPECT_EQ(restartTriggerFromRawValue(rawValue(trigger)), trigger);
    EXPECT_EQ(rawValue(RestartTrigger::BackendStarvation), "backendStarvation");
    EXPECT_EQ(restartTriggerFromRawValue("routechanged"), std::nullopt);
    EXPECT_EQ(rawValue(CaptureSupervisor::State::PermanentlyFailed), "permanentlyFailed");
    EXPECT_EQ(supervisorStateFromRawValue("backingOff"), CaptureSupervisor::State::BackingOff);
    EXPECT_EQ(supervisorStateFromRawValue("BackingOff"), std::nullopt);
}

TEST(CaptureErrors, DescriptionsNameKindAndPayload) {
    // The payload is labelled by kind, pid here and status below; an error without payload is its
    // bare name.
    EXPECT_EQ(describe(SystemAudioCaptureError::processNotFound(-1)), "SystemAudioCaptureError.processNotFound(pid: -1)");
    EXPECT_EQ(describe(SystemAudioCaptureError::withStatus(SystemAudioCaptureError::Kind::DeviceStartFailed, 7)),
              "SystemAudioCaptureError.deviceStartFailed(status: 7)");
    EXPECT_EQ(describe(MicPermissionDeniedError{}), "MicPermissionDeniedError");
}

// MARK: Channel gate

namespace {
AudioFrame customerFrame(float level) {
    // With all samples equal, the frame's RMS is amplitude / 32767, so the requested level comes
    // back up to rounding: 0.05 gives 1638, which reads as 0.04999. The level must stay within -1
    // to 1 to fit 16 bits. The capture time is left unset.
    return {AudioChannel::Customer, constantPcm(static_cast<qint16>(std::lround(level * 32767))), {}};
}
}  // namespace

TEST(ChannelGate, LevelMeasure) {
    EXPECT_EQ(ChannelGate::rms(QByteArray()), 0.0f);
    // One byte holds no whole sample, so it counts as silence just like an empty array.
    EXPECT_EQ(ChannelGate::rms(QByteArray(1, '\x7f')), 0.0f);
    EXPECT_FLOAT_EQ(ChannelGate::rms(constantPcm(32767)), 1.0f);
    // Full scale is 32767 in both directions, so both signs reach exactly 1.
    EXPECT_FLOAT_EQ(ChannelGate::rms(constantPcm(-32767)), 1.0f);
    // A trailing odd byte is ignored: 800 loud samples and one stray byte.
    QByteArray odd = constantPcm(32767);
    odd.append('\x7f');
    EXPECT_FLOAT_EQ(ChannelGate::rms(odd), 1.0f);
    EXPECT_NEAR(ChannelGate::rms(constantPcm(1638)), 0.05f, 1e-4f);
}

TEST(ChannelGate, NewOrSilentGateNeverSuppresses) {
    ChannelGate gate;
    EXPECT_FALSE(gate.isSuppressing());
    // Ten frames are more than the six the gate averages over, so the window holds nothing but
    // silence.
    for (int i = 0; i < 10; ++i) gate.feedCustomerFrame(customerFrame(0));
    EXPECT_FALSE(gate.isSuppressing());
}

TEST(ChannelGate, HysteresisBetweenTheTwoThresholds) {
    ChannelGate gate;
    // The mean is taken over the frames received so far. Divided by a full window of six, 0.025
    // would be about 0.004 and the gate would stay closed.
    gate.feedCustomerFrame(customerFrame(0.025f));  // mean of one value at once
    EXPECT_TRUE(gate.isSuppressing());

    ChannelGate speaking;
    // Six loud frames fill the window. Four silent ones leave 2 x 0.05 / 6 = 0.0167, which keeps
    // an open gate open, and a fifth leaves 0.05 / 6 = 0.0083, which closes it.
    for (int i = 0; i < 6; ++i) speaking.feedCustomerFrame(customerFrame(0.05f));
    for (int silent = 1; silent <= 4; ++silent) {
        speaking.feedCustomerFrame(customerFrame(0));
        EXPECT_TRUE(speaking.isSuppressing()) << "after silent frame " << silent;  // mean ~0.0167 after the 4th
    }
    speaking.feedCustomerFrame(customerFrame(0));  // mean ~0.0083
    EXPECT_FALSE(speaking.isSuppressing());

    ChannelGate quiet;
    // A mean of 0.015 does not open a closed gate, though the slightly higher 0.0167 above was
    // enough to hold an open one.
    for (int i = 0; i < 6; ++i) quiet.feedCustomerFrame(customerFrame(0.015f));  // between thresholds
    EXPECT_FALSE(quiet.isSuppressing());
}

TEST(ChannelGate, SuppressedRepFrameKeepsChannelAndTimeWithExactlyOneFrameOfZeros) {
    ChannelGate gate;
    gate.feedCustomerFrame(customerFrame(0.5f));
    const QDateTime t = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    // The input is a short frame of 640 bytes, yet the silence has the full 1600: its length does
    // not follow the input.
    const AudioFrame out = gate.processRepFrame({AudioChannel::Rep, constantPcm(900, 640), t});
    EXPECT_EQ(out, (AudioFrame{AudioChannel::Rep, QByteArray(1600, '\0'), t}));

    // Reset also forgets the loud frame, so the gate closes at once and not after a run of silent
    // frames.
    gate.reset();
    EXPECT_FALSE(gate.isSuppressing());
}

TEST(ChannelGate, PassthroughFollowsTheLevelButNeverSilences) {
    ChannelGate gate(true);
    gate.feedCustomerFrame(customerFrame(0.5f));
    // Active reports the level and suppressing reports the effect; passthrough separates the two,
    // so a caller has to pick the one it means.
    EXPECT_TRUE(gate.isActive());
    EXPECT_FALSE(gate.isSuppressing());
    const AudioFrame rep{AudioChannel::Rep, constantPcm(900), {}};
    EXPECT_EQ(gate.processRepFrame(rep), rep);
}
