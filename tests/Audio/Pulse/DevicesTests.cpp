/*
 * Tests the playback and input side of the PulseAudio layer: the wave header put before PCM, the
 * list of microphones, and sound that really arrives at a sink. The header test needs no server,
 * while the fixture tests work against the private one behind server(). In the playback test a
 * generated tone goes through the service to the default sink, and a parec child reads that sink's
 * monitor back so that its loudness can be measured.
 */
#include "PulseTest.h"

#include "Audio/Pulse/AudioAuthorization.h"
#include "Audio/Pulse/AudioInputDevices.h"
#include "Audio/Pulse/AudioPlaybackService.h"

#include <QCoro/QCoroTask>
#include <QtEndian>

#include <cmath>

#include <signal.h>

#include <gtest/gtest.h>

using namespace tx;
using tx::test::PulseTest;

namespace {

QByteArray sine(double seconds, int rate, double frequency) {
    QByteArray pcm(static_cast<qsizetype>(seconds * rate) * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
        // The peak of 12000 is about 0.37 of full scale, so the tone's RMS is near 0.26 and clears
        // the 0.2 that the playback test waits for.
        const auto value = static_cast<qint16>(12000 * std::sin(2 * M_PI * frequency * double(i) / rate));
        qToLittleEndian(value, pcm.data() + i * 2);
    }
    return pcm;
}

// Stops the server's process for its lifetime: it answers nothing meanwhile.
class ServerHeldStill {
public:
    explicit ServerHeldStill(const tx::test::PulseServer& server) : m_pid(static_cast<pid_t>(server.processID())) {
        ::kill(m_pid, SIGSTOP);
    }
    ~ServerHeldStill() { ::kill(m_pid, SIGCONT); }
    // A copy would send SIGCONT when destroyed and so wake the server too early.
    ServerHeldStill(const ServerHeldStill&) = delete;
    ServerHeldStill& operator=(const ServerHeldStill&) = delete;

private:
    pid_t m_pid;
};

}  // namespace

TEST(AudioPlaybackServiceTest, WrapsPcmInAWaveHeader) {
    const QByteArray wav = AudioPlaybackService::wrapPCM16InWAV(QByteArray("\x01\x02\x03\x04", 4), 16000.0, 1);
    // 0x28 is 40: the 36 header bytes after the size field plus 4 of data. 0x3e80 is 16000 samples
    // and 0x7d00 is 32000 bytes a second. Lengths are passed because the literals contain zero
    // bytes.
    const QByteArray expected = QByteArray("RIFF") + QByteArray("\x28\x00\x00\x00", 4) + "WAVE" + "fmt " +
                                QByteArray("\x10\x00\x00\x00\x01\x00\x01\x00", 8) +
                                QByteArray("\x80\x3e\x00\x00\x00\x7d\x00\x00\x02\x00\x10\x00", 12) + "data" +
                                QByteArray("\x04\x00\x00\x00\x01\x02\x03\x04", 8);
    EXPECT_EQ(wav, expected);

    const QByteArray empty = AudioPlaybackService::wrapPCM16InWAV({}, 22050.7, 2);
    ASSERT_EQ(empty.size(), 44);
    EXPECT_EQ(qFromLittleEndian<quint32>(empty.constData() + 4), 36u);
    EXPECT_EQ(qFromLittleEndian<quint32>(empty.constData() + 24), 22050u);  // truncated rate
    // Two channels of 16 bits make 4 bytes a frame.
    EXPECT_EQ(qFromLittleEndian<quint32>(empty.constData() + 28), 22050u * 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(empty.constData() + 32), 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(empty.constData() + 40), 0u);
}

TEST_F(PulseTest, InputDevicesAreTheSourcesThatAreNoMonitors) {
    const QList<AudioInputDevice> devices = AudioInputDevices::available();
    EXPECT_EQ(devices, (QList<AudioInputDevice>{{QStringLiteral("mic"), QStringLiteral("Test Microphone")}}));
    // A monitor is no microphone, but its UID still resolves.
    EXPECT_TRUE(AudioInputDevices::deviceID(QStringLiteral("speakers.monitor")).has_value());
    EXPECT_TRUE(AudioInputDevices::deviceID(QStringLiteral("mic")).has_value());
    EXPECT_FALSE(AudioInputDevices::deviceID(QStringLiteral("Mic")).has_value());

    AVCaptureDeviceAuthorizationProvider auth;
    EXPECT_EQ(auth.authorizationStatus(), AudioAuthorizationStatus::Authorized);
    EXPECT_TRUE(QCoro::waitFor(auth.requestAccess()));
}

TEST_F(PulseTest, PlaybackReachesTheDefaultSinksMonitor) {
    QProcess recorder;
    recorder.setProcessEnvironment(server().environment());
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--channels=1"), QStringLiteral("--rate=16000"), QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(recorder.waitForStarted());
    QByteArray recorded;
    // 1600 bytes are 800 samples, or 50 ms. Taking the loudest window keeps the silence before the
    // tone from pulling the value down, and bytes short of a full window count at a later call.
    const auto loudestSoFar = [&] {
        recorded += recorder.readAllStandardOutput();
        double loudest = 0;
        for (qsizetype at = 0; at + 1600 <= recorded.size(); at += 1600)
            loudest = std::max(loudest, tx::test::rms(recorded.mid(at, 1600)));
        return loudest;
    };

    AudioPlaybackService playback;
    // A second play replaces the first.
    ASSERT_TRUE(QCoro::waitFor(playback.play(sine(2.0, 16000, 300), 16000.0)).has_value());
    const auto started = QCoro::waitFor(playback.play(sine(1.0, 16000, 440), 16000.0));
    ASSERT_TRUE(started.has_value()) << started.error().message.toStdString();
    EXPECT_TRUE(tx::test::waitUntil([&] { return loudestSoFar() > 0.2; }, 5000)) << loudestSoFar();
    QCoro::waitFor(playback.stop());
    QCoro::waitFor(playback.stop());  // harmless

    // Stopped, or replaced, before it started: the waiting play ends instead
    // of hanging. The server is held still meanwhile, so no stream starts.
    QCoro::Task<tl::expected<void, SoundServerError>> replacing;
    {
        const ServerHeldStill held(server());
        // A QCoro task starts running when it is called, so this play is already under way when
        // stop() comes.
        auto stopped = playback.play(sine(1.0, 16000, 440), 16000.0);
        QCoro::waitFor(playback.stop());
        EXPECT_FALSE(QCoro::waitFor(stopped).has_value());
        auto replaced = playback.play(sine(1.0, 16000, 440), 16000.0);
        // Held in a variable from outside the block, because it can succeed only once the server
        // runs again.
        replacing = playback.play(sine(0.2, 16000, 440), 16000.0);
        EXPECT_FALSE(QCoro::waitFor(replaced).has_value());
    }
    EXPECT_TRUE(QCoro::waitFor(replacing).has_value());
    QCoro::waitFor(playback.stop());

    // A rate that is not a number must come back as an error.
    const auto refused = QCoro::waitFor(playback.play(sine(0.1, 16000, 440), std::nan("")));
    EXPECT_FALSE(refused.has_value());
    recorder.kill();
    recorder.waitForFinished();
}
