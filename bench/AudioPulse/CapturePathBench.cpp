#include "PulseServer.h"

#include "Audio/AudioPipeline.h"
#include "Audio/Pulse/AudioAuthorization.h"
#include "Audio/Pulse/MicCaptureService.h"
#include "Audio/Pulse/SystemAudioCaptureService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace tx;
using Clock = std::chrono::steady_clock;

namespace {

tx::test::PulseServer* server = nullptr;
constexpr auto kDelayRun = std::chrono::seconds(15);
constexpr float kLoud = 0.1f;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Sums a figure over the threads of process `pid` (0: this process) whose
// name starts with `threadName` (empty: all).
template <typename Read>
double sumOverThreads(qint64 pid, const QByteArray& threadName, Read read) {
    const QDir tasks(pid ? QStringLiteral("/proc/%1/task").arg(pid) : QStringLiteral("/proc/self/task"));
    double sum = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!threadName.isEmpty()) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(threadName)) continue;
        }
        sum += read(tasks.filePath(task));
    }
    return sum;
}

// CPU seconds that the threads of `pid` have run (the scheduler's count, to the nanosecond).
double cpuSeconds(qint64 pid) {
    return sumOverThreads(pid, {}, [](const QString& task) {
        QFile schedstat(task + QStringLiteral("/schedstat"));
        if (!schedstat.open(QIODevice::ReadOnly)) return 0.0;
        return schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
    });
}

// Voluntary context switches: how often the threads were woken after waiting.
double wakeups(qint64 pid, const QByteArray& threadName = {}) {
    return sumOverThreads(pid, threadName, [](const QString& task) {
        QFile status(task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0.0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toDouble();
        return 0.0;
    });
}

// How often the server's deliveries wake this process's sound-server thread.
double soundServerThreadWakeups() { return wakeups(0, "talvoranex-pa"); }

// 20 ms beeps every 287 ms: each beep's start is a sharp onset to time, and
// the period is no multiple of the 50 ms frame, so the onsets fall at every
// point of their frames and a run's delays spread over a whole frame.
QString clickFile() {
    const QString file = server->directory() + QStringLiteral("/clicks.wav");
    if (!QFile::exists(file))
        tx::test::makeSoundFile(QStringLiteral("sox"),
                                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                 QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), file, QStringLiteral("synth"),
                                 QStringLiteral("0.02"), QStringLiteral("sine"), QStringLiteral("1000"), QStringLiteral("pad"),
                                 QStringLiteral("0"), QStringLiteral("0.267"), QStringLiteral("repeat"), QStringLiteral("60")},
                                file);
    return file;
}

// The sink input that `pid` plays through, once it exists.
std::optional<std::uint32_t> sinkInputOf(qint32 pid) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (const auto inputs = PaConnection::shared().sinkInputs())
            for (const PaSinkInputInfo& input : *inputs)
                if (input.pid == pid) return input.index;
        QThread::msleep(20);
    }
    return std::nullopt;
}

// Times the onsets of loud sound after quiet, as they arrive.
class OnsetTimes {
public:
    void feedPcm16(const QByteArray& pcm) {
        float peak = 0;
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
            peak = std::max(peak, std::fabs(qFromLittleEndian<qint16>(pcm.constData() + i) / 32768.0f));
        note(peak);
    }
    std::vector<Clock::time_point> times() const {
        std::lock_guard lock(m_mutex);
        return m_times;
    }

private:
    void note(float peak) {
        std::lock_guard lock(m_mutex);
        if (peak >= kLoud && m_quiet) m_times.push_back(Clock::now());
        m_quiet = peak < kLoud / 4;
    }
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
    bool m_quiet = false;
};

// A parec recorder with 20 ms latency next to the capture, on the same
// source, read by a thread of its own as soon as the server lets a buffer
// go: the onsets as a recorder gets them, untouched by our connection.
class ReferenceRecorder {
public:
    ReferenceRecorder(OnsetTimes& onsets, const QString& what) {
        const QByteArray source = what.toUtf8();  // made before the fork: the child only execs
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;  // no other child keeps the pipe open
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipe[1], STDOUT_FILENO);
            ::close(pipe[0]);
            ::close(pipe[1]);
            ::execlp("parec", "parec", source.constData(), "--rate=16000", "--channels=1", "--format=s16le", "--latency-msec=20",
                     "--raw", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe[1]);
        m_output = pipe[0];
        if (m_pid < 0) return;
        m_reader = std::thread([this, &onsets] {
            char buffer[4096];
            ssize_t bytes;
            while ((bytes = ::read(m_output, buffer, sizeof buffer)) > 0)
                onsets.feedPcm16(QByteArray::fromRawData(buffer, bytes / 2 * 2));
        });
    }
    ~ReferenceRecorder() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable()) m_reader.join();
        if (m_output >= 0) ::close(m_output);
    }
    bool isRecording() const { return m_pid > 0 && m_reader.joinable(); }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::thread m_reader;
};

// Frames per channel, counted from each channel's first frame (a null sink
// takes a moment to start delivering) to the end of the run.
struct FrameCounts {
    struct Channel {
        int frames = 0;
        Clock::time_point first;
    };
    Channel rep;
    Channel customer;
    Clock::time_point end;

    static double perSecond(const Channel& channel, Clock::time_point end) {
        if (channel.frames < 2) return 0;
        return double(channel.frames - 1) / std::chrono::duration<double>(end - channel.first).count();
    }
};

QCoro::Task<FrameCounts> consume(TaggedAudioFrameStream stream, Clock::time_point until, OnsetTimes* rep, OnsetTimes* customer) {
    FrameCounts frames;
    while (Clock::now() < until) {
        std::optional<TaggedAudioFrame> frame = co_await stream.next();
        if (!frame) break;
        FrameCounts::Channel& channel = frame->channel == AudioChannel::Rep ? frames.rep : frames.customer;
        if (channel.frames++ == 0) channel.first = Clock::now();
        frames.end = Clock::now();
        OnsetTimes* onsets = frame->channel == AudioChannel::Rep ? rep : customer;
        if (onsets) onsets->feedPcm16(frame->payload);
    }
    co_return frames;
}

struct Run {
    std::unique_ptr<AudioPipeline> pipeline;
    TaggedAudioFrameStream stream;
};

std::optional<Run> startPipeline(qint32 pid) {
    Run run;
    // Passthrough: the bench plays into both channels at once.
    run.pipeline = std::make_unique<AudioPipeline>(
        std::make_shared<MicCaptureService>(std::make_shared<AVCaptureDeviceAuthorizationProvider>(),
                                            [] { return std::optional<QString>(QStringLiteral("mic")); }),
        std::make_shared<SystemAudioCaptureService>(), true);
    auto started = QCoro::waitFor(run.pipeline->start(QList<qint32>{pid}));
    if (!started) return std::nullopt;
    run.stream = *started;
    return run;
}

// Delays from each reference onset to the first frame onset after it.
std::vector<double> delaysMs(const std::vector<Clock::time_point>& sent, const std::vector<Clock::time_point>& out) {
    std::vector<double> delays;
    for (const auto& leaving : out) {
        const auto before = std::upper_bound(sent.begin(), sent.end(), leaving);
        if (before == sent.begin()) continue;
        const double ms = std::chrono::duration<double, std::milli>(leaving - *std::prev(before)).count();
        if (ms < 250) delays.push_back(ms);
    }
    std::sort(delays.begin(), delays.end());
    return delays;
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return std::nan("");
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * double(sorted.size())))];
}

struct Players {
    tx::test::CallApp app{*server, server->directory() + QStringLiteral("/apps")};
    QProcess voice;
    qint32 pid = 0;

    explicit Players(const QString& file) {
        pid = static_cast<qint32>(app.play(file));
        voice.setProcessEnvironment(server->environment());
        // A short player latency keeps the null sink rendering in small blocks, as a microphone delivers.
        voice.start(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), QStringLiteral("--latency-msec=20"), file});
        voice.waitForStarted();
    }
    ~Players() {
        voice.kill();
        voice.waitForFinished();
    }
};

// What a call costs elsewhere: `parec` recording a source, or one sink
// input's output, at the frames' 16 kHz mono with a 20 ms latency.
class Parec {
public:
    Parec(const QString& what) {
        m_process.setProcessEnvironment(server->environment());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("parec"),
                        {what, QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"),
                         QStringLiteral("--latency-msec=20"), QStringLiteral("--raw")});
        m_process.waitForStarted();
    }
    ~Parec() { stop(); }
    qint64 pid() const { return m_process.processId(); }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// The pair a call needs: the microphone and the call application's output.
struct ParecPair {
    Parec rep{QStringLiteral("--device=mic")};
    Parec customer;
    explicit ParecPair(std::uint32_t sinkInput) : customer(QStringLiteral("--monitor-stream=%1").arg(sinkInput)) {}
    double cpuSeconds() const { return ::cpuSeconds(rep.pid()) + ::cpuSeconds(customer.pid()); }
    double wakeups() const { return ::wakeups(rep.pid()) + ::wakeups(customer.pid()); }
};

void drainFor(const TaggedAudioFrameStream& stream, Clock::duration duration) {
    QCoro::waitFor(consume(stream, Clock::now() + duration, nullptr, nullptr));
}

constexpr auto kWindow = std::chrono::seconds(3);
constexpr auto kSettle = std::chrono::milliseconds(500);
constexpr int kRounds = 2;

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// What one party cost in its windows: its own CPU and wake-ups, the server's
// CPU, and the wall time they took.
struct Cost {
    double own = 0;
    double server = 0;
    double wakeups = 0;
    double wall = 0;
    FrameCounts frames;

    double ownShare() const { return own / wall; }
    double serverShare() const { return server / wall; }
    double wakeupsPerSecond() const { return wakeups / wall; }
};

// Spends kWindow consuming `stream` (when there is one) and adds what it
// cost to `cost`; `own` and `ownWakeups` read the party's own counters.
void measure(Cost& cost, const TaggedAudioFrameStream* stream, const std::function<double()>& own,
             const std::function<double()>& ownWakeups) {
    const qint64 serverPID = ::server->processID();
    const double ownBefore = own();
    const double serverBefore = cpuSeconds(serverPID);
    const double wakeupsBefore = ownWakeups();
    const auto start = Clock::now();
    if (stream)
        cost.frames = QCoro::waitFor(consume(*stream, start + kWindow, nullptr, nullptr));
    else
        QThread::msleep(std::chrono::milliseconds(kWindow).count());
    cost.wall += seconds(Clock::now() - start);
    cost.own += own() - ownBefore;
    cost.server += cpuSeconds(serverPID) - serverBefore;
    cost.wakeups += ownWakeups() - wakeupsBefore;
}

// Our capture of both channels against the parec pair on the same sources,
// in one run: each alone in windows of its own, taking turns so that a
// change in the machine's load falls on both; the server's CPU counted over
// what the players alone cost it.
void BM_CallCostAgainstParec(benchmark::State& state) {
    for (auto _ : state) {
        Players players(server->speechFile(6));
        const auto sinkInput = sinkInputOf(players.pid);
        if (!sinkInput) {
            state.SkipWithError("the call application plays nothing");
            return;
        }
        QThread::msleep(kSettle.count());
        Cost idle, parec, ours;
        measure(
            idle, nullptr, [] { return 0.0; }, [] { return 0.0; });
        for (int round = 0; round < kRounds; ++round) {
            {
                ParecPair pair(*sinkInput);
                QThread::msleep(kSettle.count());
                measure(
                    parec, nullptr, [&] { return pair.cpuSeconds(); }, [&] { return pair.wakeups(); });
            }
            auto run = startPipeline(players.pid);
            if (!run) {
                state.SkipWithError("pipeline did not start");
                return;
            }
            drainFor(run->stream, kSettle);
            measure(ours, &run->stream, &processCpuSeconds, &soundServerThreadWakeups);
            QCoro::waitFor(run->pipeline->stop());
        }

        const double parecServer = parec.serverShare() - idle.serverShare();
        const double ourServer = ours.serverShare() - idle.serverShare();
        state.counters["our_cpu_percent"] = 100.0 * ours.ownShare();
        state.counters["parec_pair_cpu_percent"] = 100.0 * parec.ownShare();
        state.counters["cpu_ratio_to_parec"] = ours.ownShare() / parec.ownShare();
        state.counters["server_cpu_percent_for_us"] = 100.0 * ourServer;
        state.counters["server_cpu_percent_for_parec"] = 100.0 * parecServer;
        state.counters["server_cpu_ratio_to_parec"] = ourServer / parecServer;
        // Two channels here, two recorders there.
        state.counters["our_wakeups_per_second_per_channel"] = ours.wakeupsPerSecond() / 2;
        state.counters["parec_wakeups_per_second_per_recorder"] = parec.wakeupsPerSecond() / 2;
        state.counters["rep_frames_per_second"] = FrameCounts::perSecond(ours.frames.rep, ours.frames.end);
        state.counters["customer_frames_per_second"] = FrameCounts::perSecond(ours.frames.customer, ours.frames.end);
    }
}

// The delay from a click leaving the server, as a 20 ms recorder gets it, to
// the frame that carries it leaving the pipeline: the frame's own 50 ms at
// most, and what the capture adds.
void BM_CaptureDelay(benchmark::State& state) {
    for (auto _ : state) {
        Players players(clickFile());
        const auto sinkInput = sinkInputOf(players.pid);
        OnsetTimes customerSent, repSent, customerOut, repOut;
        if (!sinkInput) {
            state.SkipWithError("the call application plays nothing");
            return;
        }
        ReferenceRecorder customerRef(customerSent, QStringLiteral("--monitor-stream=%1").arg(*sinkInput));
        ReferenceRecorder repRef(repSent, QStringLiteral("--device=mic"));
        auto run = startPipeline(players.pid);
        if (!run || !customerRef.isRecording() || !repRef.isRecording()) {
            state.SkipWithError("capture did not start");
            return;
        }
        const FrameCounts frames = QCoro::waitFor(consume(run->stream, Clock::now() + kDelayRun, &repOut, &customerOut));
        QCoro::waitFor(run->pipeline->stop());
        const auto customer = delaysMs(customerSent.times(), customerOut.times());
        const auto rep = delaysMs(repSent.times(), repOut.times());
        state.counters["customer_delay_median_ms"] = percentile(customer, 0.5);
        state.counters["customer_delay_p90_ms"] = percentile(customer, 0.9);
        state.counters["customer_delay_max_ms"] = customer.empty() ? std::nan("") : customer.back();
        state.counters["customer_onsets"] = double(customer.size());
        state.counters["rep_delay_median_ms"] = percentile(rep, 0.5);
        state.counters["rep_delay_p90_ms"] = percentile(rep, 0.9);
        state.counters["rep_delay_max_ms"] = rep.empty() ? std::nan("") : rep.back();
        state.counters["rep_onsets"] = double(rep.size());
        state.counters["rep_frames_per_second"] = FrameCounts::perSecond(frames.rep, frames.end);
        state.counters["customer_frames_per_second"] = FrameCounts::perSecond(frames.customer, frames.end);
    }
}

BENCHMARK(BM_CallCostAgainstParec)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CaptureDelay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tx::test::PulseServer pulse;
    if (!pulse.isRunning()) {
        fprintf(stderr, "%s\n", qPrintable(pulse.errorText()));
        return 1;
    }
    server = &pulse;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
