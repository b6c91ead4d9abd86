/*
 * Runs the microphone and call application captures, and the pipeline that joins them, against a
 * real PulseAudio test server. Separate player processes make the sound, and the tests listen to
 * the resulting streams in real time, judging by loudness whether speech or silence arrives. Since
 * streams queue their frames, a test throws away what was queued before a change and then listens
 * for what comes after it. The later tests kill the server, restart the application and switch the
 * default output, and expect the same stream to carry speech again.
 */
#include "PulseTest.h"

#include "Audio/AudioPipeline.h"
#include "Audio/Pulse/AudioAuthorization.h"
#include "Audio/Pulse/MicCaptureService.h"
#include "Audio/Pulse/SystemAudioCaptureService.h"
#include "Core/Logging.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tx;
using tx::test::appRoot;
using tx::test::CallApp;
using tx::test::PulseTest;
using tx::test::rms;

namespace {

constexpr double kSpeech = 0.02;  // a speaking voice is far above this; digital silence is 0

// Gives a fixed answer to both questions and counts the requests, so a test can tell whether the
// user would have been asked at all.
class FixedAuthorization final : public AudioAuthorizationProviding {
public:
    FixedAuthorization(AudioAuthorizationStatus status, bool grant) : m_status(status), m_grant(grant) {}
    AudioAuthorizationStatus authorizationStatus() override { return m_status; }
    QCoro::Task<bool> requestAccess() override {
        ++requests;
        co_return m_grant;
    }
    int requests = 0;

private:
    AudioAuthorizationStatus m_status;
    bool m_grant;
};

// Gathers frames for a span of real time, returning at its end even if nothing came. Several
// callers ignore the result and use it just to throw away queued frames. It sleeps without running
// an event loop, so the frames must be delivered from another thread.
template <typename Frame>
QList<Frame> collectFor(const AsyncQueue<Frame>& stream, int milliseconds) {
    QList<Frame> frames;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        while (auto frame = stream.tryNext()) frames.append(*frame);
        QThread::msleep(5);
    }
    return frames;
}

// An empty list also gives 0, so silence proves that frames arrived only where the test checks
// their number as well.
double loudest(const QList<AudioFrame>& frames) {
    double level = 0;
    for (const AudioFrame& frame : frames) level = std::max(level, rms(frame.pcm));
    return level;
}

// Waits until a frame of the stream is speech; drops what came before.
template <typename Frame>
bool hearSpeech(const AsyncQueue<Frame>& stream, int timeoutMs, std::function<QByteArray(const Frame&)> pcm,
                std::function<bool(const Frame&)> accept = {}) {
    return tx::test::waitUntil(
        [&] {
            // Stops at the first loud frame that is accepted and leaves later ones queued. Frames
            // that are quiet or not accepted are used up. Without an accept function every frame
            // qualifies.
            while (auto frame = stream.tryNext())
                if ((!accept || accept(*frame)) && rms(pcm(*frame)) > kSpeech) return true;
            return false;
        },
        timeoutMs);
}

// Names the frame type explicitly, because it could not be deduced from a lambda passed as a
// std::function.
bool hearSpeech(const AudioFrameStream& stream, int timeoutMs) {
    return hearSpeech<AudioFrame>(stream, timeoutMs, [](const AudioFrame& f) { return f.pcm; });
}

// Returns the text before the first tab of the short listing, which is the index that
// move-sink-input expects. It is empty while nothing is playing or when pactl fails, so callers
// can poll it until the player has connected.
std::optional<QString> onlySinkInput(const tx::test::PulseServer& server) {
    const auto listing = server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!listing || listing->trimmed().isEmpty()) return std::nullopt;
    return listing->trimmed().section(QLatin1Char('\t'), 0, 0);
}

}  // namespace

TEST(SoundFileTest, AMissingOrFailingToolIsNamed) {
    const QString output = QDir::temp().filePath(QStringLiteral("tx-sound-file-test.wav"));
    // Turns the exception into its text, or into a fixed phrase if none is thrown, so that a
    // missing failure shows up as an ordinary mismatch.
    const auto failure = [&](const QString& tool, const QStringList& arguments) -> std::string {
        try {
            tx::test::makeSoundFile(tool, arguments, output);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no failure";
    };
    EXPECT_EQ(failure(QStringLiteral("tx-no-such-tool"), {}), "tx-no-such-tool is missing: install the package tx-no-such-tool");
    EXPECT_THAT(failure(QStringLiteral("sox"), {QStringLiteral("/nonexistent.wav"), output}),
                ::testing::StartsWith("sox failed (exit status "));
    // A failed tool must leave no output file behind, since a later run could take it for a
    // finished sound file.
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(PulseTest, CallApplicationSpeechArrivesAsCustomerFramesAndSilenceAsZeros) {
    CallApp app(server(), appRoot());
    const auto pid = static_cast<qint32>(app.play(server().speechFile(3)));
    // The player needs a moment to connect, and capture.start refuses a PID that has no client on
    // the sound server.
    ASSERT_TRUE(tx::test::waitUntil([&] { return onlySinkInput(server()).has_value(); }, 5000));

    SystemAudioCaptureService capture;
    const auto started = QCoro::waitFor(capture.start({pid}));
    ASSERT_TRUE(started.has_value()) << describe(started.error()).toStdString();
    const AudioFrameStream& stream = *started;

    // Waits for the first speech before counting, so the time the capture needs to get going does
    // not reduce the number of frames below.
    ASSERT_TRUE(hearSpeech(stream, 3000));
    const QList<AudioFrame> speech = collectFor(stream, 2000);
    EXPECT_NEAR(speech.size(), 40, 3);  // 20 frames a second
    EXPECT_GT(loudest(speech), 0.05);
    for (const AudioFrame& frame : speech) {
        EXPECT_EQ(frame.channel, AudioChannel::Customer);
        EXPECT_EQ(frame.pcm.size(), kFrameBytes);
    }
    const IOProcCounts counts = QCoro::waitFor(capture.drainIOProcDiagnostics());
    EXPECT_GT(counts.invocations, 0u);
    // Draining also resets the counters. The second reading covers just the instant since the
    // first and so must be smaller.
    EXPECT_EQ(QCoro::waitFor(capture.drainIOProcDiagnostics()).invocations < counts.invocations, true);

    // The sink input moves to another sink: the capture follows it.
    ASSERT_TRUE(server().pactl({QStringLiteral("move-sink-input"), *onlySinkInput(server()), QStringLiteral("headset")}));
    // Throws away 300 ms of sound that may still stem from the old sink, so that the speech heard
    // next was captured after the move.
    collectFor(stream, 300);
    EXPECT_TRUE(hearSpeech(stream, 2000));

    // An application that plays nothing is heard as digital silence, still 20 frames a second.
    app.kill();
    collectFor(stream, 400);
    const QList<AudioFrame> silence = collectFor(stream, 1000);
    // The count shows that frames kept coming, without which the loudness of 0.0 below would prove
    // nothing.
    EXPECT_NEAR(silence.size(), 20, 3);
    EXPECT_EQ(loudest(silence), 0.0);

    QCoro::waitFor(capture.stop());
    // Takes off frames still queued at the stop before the end of the stream is checked.
    collectFor(stream, 50);
    EXPECT_TRUE(stream.isFinished());
    QCoro::waitFor(capture.stop());  // harmless
}

TEST_F(PulseTest, CallApplicationCaptureErrors) {
    SystemAudioCaptureService capture;
    using Kind = SystemAudioCaptureError::Kind;
    // Expects a failed result. std::get throws if the error is of another type, such as a denied
    // microphone permission.
    const auto error = [](const auto& result) { return std::get<SystemAudioCaptureError>(result.error()); };

    // This has to come before the first start, because NotStarted is what a restart gives when
    // there is no stream to resume.
    EXPECT_EQ(error(QCoro::waitFor(capture.restart({1}))), SystemAudioCaptureError::of(Kind::NotStarted));
    // With an empty list there is no PID to name, so the error carries -1.
    EXPECT_EQ(error(QCoro::waitFor(capture.start({}))), SystemAudioCaptureError::processNotFound(-1));
    LogCapture logs;
    // PID 1 is no client of the sound server.
    EXPECT_EQ(error(QCoro::waitFor(capture.start({1, 0x7ffffff0}))), SystemAudioCaptureError::processNotFound(1));
    // The error names the first PID of the list, while the log gives the whole list. 0x7ffffff0 is
    // printed in decimal as 2147483632.
    EXPECT_TRUE(logs.contains(QStringLiteral("system-audio"), LogLevel::Error,
                              QStringLiteral("No tap target in [1, 2147483632] has a sound-server client")));

    // A failed restart keeps the stream; a later restart resumes it.
    CallApp app(server(), appRoot());
    const auto pid = static_cast<qint32>(app.play(server().speechFile(3)));
    ASSERT_TRUE(tx::test::waitUntil([&] { return onlySinkInput(server()).has_value(); }, 5000));
    const auto started = QCoro::waitFor(capture.start({pid}));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(error(QCoro::waitFor(capture.restart({1}))), SystemAudioCaptureError::processNotFound(1));
    // Removes speech queued before the failed restart, which would otherwise be heard in the
    // silence check below.
    collectFor(*started, 200);
    EXPECT_EQ(loudest(collectFor(*started, 300)), 0.0);  // torn down: nothing arrives
    ASSERT_TRUE(QCoro::waitFor(capture.restart({pid})).has_value());
    // Listens on the stream from the first start: a restart resumes that one and returns no new
    // stream to the caller.
    EXPECT_TRUE(hearSpeech(*started, 3000));
    EXPECT_FALSE(started->isFinished());

    // The PID no longer runs the program that was picked (here: its file was
    // moved away): a restart never records it.
    const QString moved = app.executable() + QStringLiteral(".moved");
    // Renaming does not disturb the running process, but on Linux the path reported for its
    // executable changes with the file, so it no longer matches the one that was picked.
    ASSERT_TRUE(QFile::rename(app.executable(), moved));
    logs.clear();
    const auto reused = QCoro::waitFor(capture.restart({pid}));
    // The file is moved back before the result is checked, because the next part of the test needs
    // it in its old place.
    QFile::rename(moved, app.executable());
    EXPECT_EQ(error(reused), SystemAudioCaptureError::processNotFound(pid));
    EXPECT_TRUE(logs.contains(QStringLiteral("system-audio"), LogLevel::Error,
                              QStringLiteral("Tap member PID %1 now runs another program — skipped").arg(pid)));
    // Its file replaced by an update while it runs: still the program that was picked.
    const QString update = app.executable() + QStringLiteral(".update");
    // Copying, removing and renaming puts a different file under the same path, while the process
    // goes on running from the removed one. Here the restart must accept the PID, unlike after the
    // move above.
    ASSERT_TRUE(QFile::copy(app.executable(), update));
    ASSERT_TRUE(QFile::remove(app.executable()));
    ASSERT_TRUE(QFile::rename(update, app.executable()));
    EXPECT_TRUE(QCoro::waitFor(capture.restart({pid})).has_value());
    QCoro::waitFor(capture.stop());
    collectFor(*started, 50);
    EXPECT_TRUE(started->isFinished());
}

TEST_F(PulseTest, MicrophoneCapturesThePickedSource) {
    LogCapture logs;
    auto auth = std::make_shared<FixedAuthorization>(AudioAuthorizationStatus::NotDetermined, true);
    MicCaptureService mic(auth, [] { return std::optional<QString>(QStringLiteral("mic")); });
    const auto started = QCoro::waitFor(mic.start());
    ASSERT_TRUE(started.has_value()) << describe(started.error()).toStdString();
    // The status was undetermined, so the service had to ask, and did so once.
    EXPECT_EQ(auth->requests, 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("audio"), LogLevel::Info, QStringLiteral("Mic routed to picked device mic")));

    QProcess voice;  // the representative speaks into "micsink", which feeds the "mic" source
    // Points the player to the test server instead of the sound server of the desktop session.
    voice.setProcessEnvironment(server().environment());
    // A short player latency makes the source deliver a few samples at a time
    // now and then, which must still reach the packer as whole blocks.
    voice.start(QStringLiteral("paplay"),
                {QStringLiteral("--device=micsink"), QStringLiteral("--latency-msec=20"), server().speechFile()});
    ASSERT_TRUE(hearSpeech(*started, 3000));
    const QList<AudioFrame> frames = collectFor(*started, 1000);
    EXPECT_NEAR(frames.size(), 20, 3);
    for (const AudioFrame& frame : frames) EXPECT_EQ(frame.channel, AudioChannel::Rep);
    // The packer logs its very first dropped buffer, so an empty log means that none was dropped.
    EXPECT_TRUE(logs.records(QStringLiteral("frame-packer")).isEmpty());  // no buffer dropped

    QCoro::waitFor(mic.stop());
    // Clears frames left over from before the stop, then expects the old stream to have ended. The
    // next start must not reuse it.
    collectFor(*started, 50);
    EXPECT_TRUE(started->isFinished());
    // A new run gets a fresh stream.
    const auto again = QCoro::waitFor(mic.start());
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->isFinished());
    QCoro::waitFor(mic.stop());
    voice.kill();
    voice.waitForFinished();
}

TEST_F(PulseTest, MicrophoneFallsBackToTheDefaultSourceOrIsRefused) {
    LogCapture logs;
    // Access is already authorized, so the grant value of false is never consulted. If the service
    // asked anyway, it would be refused and the start would fail.
    MicCaptureService unplugged(std::make_shared<FixedAuthorization>(AudioAuthorizationStatus::Authorized, false),
                                [] { return std::optional<QString>(QStringLiteral("usb-headset-gone")); });
    const auto started = QCoro::waitFor(unplugged.start());
    ASSERT_TRUE(started.has_value());
    EXPECT_TRUE(
        logs.contains(QStringLiteral("audio"), LogLevel::Error,
                      QStringLiteral("Picked mic usb-headset-gone not found (unplugged?) — capturing the system default input")));
    QProcess voice;  // heard through the default source, "mic"
    voice.setProcessEnvironment(server().environment());
    voice.start(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), server().speechFile()});
    // Hearing speech shows that the capture really fell back to a working source and did not
    // merely log the fallback.
    EXPECT_TRUE(hearSpeech(*started, 3000));
    QCoro::waitFor(unplugged.stop());
    voice.kill();
    voice.waitForFinished();

    for (const auto status :
         {AudioAuthorizationStatus::Denied, AudioAuthorizationStatus::Restricted, AudioAuthorizationStatus::NotDetermined}) {
        logs.clear();
        auto auth = std::make_shared<FixedAuthorization>(status, false);
        MicCaptureService refused(auth, [] { return std::optional<QString>(); });
        const auto result = QCoro::waitFor(refused.start());
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(std::holds_alternative<MicPermissionDeniedError>(result.error()));
        // Denied and Restricted are final answers, so the service refuses without asking. Only
        // NotDetermined leads to a request, which is declined here.
        EXPECT_EQ(auth->requests, status == AudioAuthorizationStatus::NotDetermined ? 1 : 0);
        // The refusal comes before a device is chosen, so no routing message has been logged.
        EXPECT_TRUE(logs.records(QStringLiteral("audio")).isEmpty());
    }
}

TEST_F(PulseTest, PipelineHearsTheMicrophoneAgainAfterTheSoundServerRestarts) {
    LogCapture logs;
    // The pipeline's watchdog runs on a clock four times as fast: 5 s without frames take 1.25 s.
    const QDateTime base = QDateTime::currentDateTimeUtc();
    QElapsedTimer elapsed;
    // The timer must be started before the lambda below copies it. The copy keeps the same
    // starting point and goes on counting from there.
    elapsed.start();
    AudioPipelineSeams seams = AudioPipelineSeams::live();
    // The interval is real time: 250 ms between checks are one second on the faster clock.
    seams.watchdogInterval = std::chrono::milliseconds(250);
    auto pipeline = std::make_unique<AudioPipeline>(
        std::make_shared<MicCaptureService>(std::make_shared<AVCaptureDeviceAuthorizationProvider>(),
                                            [] { return std::optional<QString>(QStringLiteral("mic")); }),
        std::make_shared<SystemAudioCaptureService>(), false, [base, elapsed] { return base.addMSecs(elapsed.elapsed() * 4); },
        seams);
    // Atomic because the callbacks may run on another thread while the test polls the values.
    std::atomic<int> lost{0};
    std::atomic<int> recovered{0};
    pipeline->setRepAudioLostCallback([&] { ++lost; });
    pipeline->setRepAudioRecoveredCallback([&] { ++recovered; });
    // Without PIDs there is no call application to capture, so this run concerns the microphone
    // alone.
    const auto started = QCoro::waitFor(pipeline->start(std::nullopt));
    ASSERT_TRUE(started.has_value()) << describe(started.error()).toStdString();
    const TaggedAudioFrameStream& stream = *started;
    const auto rep = [](const TaggedAudioFrame& frame) { return frame.channel == AudioChannel::Rep; };
    const auto payload = [](const TaggedAudioFrame& frame) { return frame.payload; };
    // Takes the server as a parameter because the second player must use the environment of the
    // new server, not that of the one killed in between.
    const auto speak = [](QProcess& voice, tx::test::PulseServer& into) {
        const QString speech = into.speechFile(3);
        voice.setProcessEnvironment(into.environment());
        voice.start(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech});
    };
    QProcess voice;
    speak(voice, server());
    ASSERT_TRUE(hearSpeech<TaggedAudioFrame>(stream, 5000, payload, rep));
    // A source that plays nothing may deliver nothing: count from here.
    const int lostBefore = lost;
    // Losses may have been reported before the player was heard, so the checks compare with these
    // values instead of with zero.
    const int recoveredBefore = recovered;

    // The server dies mid-call (its player with it); the microphone falls silent.
    ASSERT_EQ(::kill(static_cast<pid_t>(server().processID()), SIGKILL), 0);
    voice.waitForFinished();
    ASSERT_TRUE(tx::test::waitUntil([&] { return lost > lostBefore; }, 10000));
    // No recovery may be reported while there is no server to reconnect to.
    EXPECT_EQ(recovered, recoveredBefore);

    // A fresh server comes up: the microphone is heard again, on the same source.
    tx::test::PulseServer& fresh = tx::test::restartPulseServer();
    ASSERT_TRUE(fresh.isRunning());
    QProcess again;
    speak(again, fresh);
    EXPECT_TRUE(tx::test::waitUntil([&] { return recovered > recoveredBefore; }, 10000));
    // This is still the stream from the first start, so a listener survives the loss of the server
    // without starting the pipeline again.
    EXPECT_TRUE(hearSpeech<TaggedAudioFrame>(stream, 5000, payload, rep));
    EXPECT_FALSE(stream.isFinished());
    EXPECT_TRUE(
        logs.contains(QStringLiteral("audio"), LogLevel::Error, QStringLiteral("Microphone record stream lost — reopening it")));
    EXPECT_TRUE(logs.contains(QStringLiteral("audio"), LogLevel::Info, QStringLiteral("Microphone record stream reopened.")));

    QCoro::waitFor(pipeline->stop());
    // The callbacks refer to counters declared after the pipeline, which would be destroyed before
    // it. Resetting it here ends it while they still exist.
    pipeline.reset();
    again.kill();
    again.waitForFinished();
}

TEST_F(PulseTest, PipelineRecoversTheCallApplicationAfterARestartAndARouteChange) {
    CallApp app(server(), appRoot());
    const auto firstPID = static_cast<qint32>(app.play(server().speechFile(4)));
    ASSERT_TRUE(tx::test::waitUntil([&] { return onlySinkInput(server()).has_value(); }, 5000));

    // The pipeline's detectors run on a clock four times as fast: 8 s of silence take 2 s.
    const QDateTime base = QDateTime::currentDateTimeUtc();
    QElapsedTimer elapsed;
    elapsed.start();
    AudioPipelineSeams seams = AudioPipelineSeams::live();
    seams.watchdogInterval = std::chrono::milliseconds(250);
    auto pipeline = std::make_unique<AudioPipeline>(
        std::make_shared<MicCaptureService>(std::make_shared<AVCaptureDeviceAuthorizationProvider>()),
        std::make_shared<SystemAudioCaptureService>(), false, [base, elapsed] { return base.addMSecs(elapsed.elapsed() * 4); },
        seams);
    std::atomic<int> lost{0};
    std::atomic<int> recovered{0};
    pipeline->setCustomerAudioLostCallback([&] { ++lost; });
    pipeline->setCustomerAudioRecoveredCallback([&] { ++recovered; });
    // The target carries the application's directory besides its PID, because the PID stops being
    // valid once the first process is killed.
    const QString directory = appRoot() + QLatin1Char('/') + CallApp::directoryName();
    pipeline->setCaptureTarget(CaptureTarget(firstPID, QList<qint32>{firstPID}, QStringLiteral("com.example.CallApp"),
                                             QStringLiteral("Example Call"), directory));
    const auto started = QCoro::waitFor(pipeline->start(QList<qint32>{firstPID}));
    ASSERT_TRUE(started.has_value()) << describe(started.error()).toStdString();
    const TaggedAudioFrameStream& stream = *started;
    const auto customer = [](const TaggedAudioFrame& frame) { return frame.channel == AudioChannel::Customer; };
    const auto payload = [](const TaggedAudioFrame& frame) { return frame.payload; };
    ASSERT_TRUE(hearSpeech<TaggedAudioFrame>(stream, 3000, payload, customer));

    // The call application quits and comes back as a new process: its old
    // process is silent, the supervisor finds the new one.
    app.kill();
    const auto secondPID = static_cast<qint32>(app.play(server().speechFile(4)));
    // With the same PID for both processes, the test could not tell whether a new one had been
    // found.
    ASSERT_NE(secondPID, firstPID);
    // The limit has to cover about 2 s of silence until detection as well as the back-off before
    // the restart.
    ASSERT_TRUE(tx::test::waitUntil([&] { return recovered >= 1; }, 8000));
    EXPECT_GE(lost, 1);
    // A reported recovery is not enough: speech from the second process must also reach the same
    // stream.
    EXPECT_TRUE(hearSpeech<TaggedAudioFrame>(stream, 3000, payload, customer));

    // The default output changes: the capture is rebuilt and still hears the application.
    ASSERT_TRUE(server().pactl({QStringLiteral("set-default-sink"), QStringLiteral("headset")}));
    // The second recovery comes from the route change. The application keeps playing under the
    // same PID.
    EXPECT_TRUE(tx::test::waitUntil([&] { return recovered >= 2; }, 5000));
    EXPECT_TRUE(hearSpeech<TaggedAudioFrame>(stream, 3000, payload, customer));

    QCoro::waitFor(pipeline->stop());
    pipeline.reset();
    // Leaves "speakers" as the default, so the switch to "headset" does not carry over to whatever
    // uses this server next. The pipeline is gone by now and cannot react to the change.
    server().pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
}
