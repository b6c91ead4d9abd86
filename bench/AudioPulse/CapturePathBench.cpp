#include "PulseServer.h"

#include "Audio/AudioPipeline.h"
#include "Audio/Pulse/AudioAuthorization.h"
#include "Audio/Pulse/MicCaptureService.h"
#include "Audio/Pulse/PaRecordStream.h"
#include "Audio/Pulse/ProcessTap.h"
#include "Audio/Pulse/SystemAudioCaptureService.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

using namespace tx;
using Clock = std::chrono::steady_clock;

namespace {

tx::test::PulseServer* server = nullptr;
constexpr auto kCapture = std::chrono::seconds(6);
constexpr float kLoud = 0.1f;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Voluntary context switches of this process's sound-server thread: how
// often the server's deliveries wake it.
double soundServerThreadWakeups() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("talvoranex-puls")) continue;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toDouble();
    }
    return 0;
}

// 20 ms beeps every 300 ms: each beep's start is a sharp onset to time.
QString clickFile() {
    const QString file = server->directory() + QStringLiteral("/clicks.wav");
    if (!QFile::exists(file))
        tx::test::makeSoundFile(QStringLiteral("sox"),
                                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                           QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), file, QStringLiteral("synth"),
                           QStringLiteral("0.02"), QStringLiteral("sine"), QStringLiteral("1000"), QStringLiteral("pad"),
                           QStringLiteral("0"), QStringLiteral("0.28"), QStringLiteral("repeat"), QStringLiteral("40")},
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
    void feedFloat(const float* samples, std::size_t count) {
        float peak = 0;
        for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
        note(peak);
    }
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

// A record stream of our own next to the capture, on the same source with
// the same fragment size: when its buffers arrive is when the server lets
// the capture's buffers go.
std::unique_ptr<PaRecordStream> reference(OnsetTimes& onsets, std::optional<QString> device,
                                          std::optional<std::uint32_t> sinkInput, std::chrono::milliseconds fragment) {
    PaConnection& connection = PaConnection::shared();
    PaConnection::Lock lock(connection);
    pa_context* context = connection.contextLocked();
    if (!context) return nullptr;
    PaRecordStream::Options options;
    options.name = QStringLiteral("Benchmark reference");
    options.device = std::move(device);
    options.monitorSinkInput = sinkInput;
    options.sampleSpec = {PA_SAMPLE_FLOAT32NE, 44100, 1};
    options.fragment = fragment;
    return PaRecordStream::createLocked(
        connection, context, options,
        [&onsets](const void* data, std::size_t bytes) {
            if (data) onsets.feedFloat(static_cast<const float*>(data), bytes / sizeof(float));
        },
        {}, nullptr);
}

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

QCoro::Task<FrameCounts> consume(TaggedAudioFrameStream stream, Clock::time_point until, OnsetTimes* rep,
                                 OnsetTimes* customer) {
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

void BM_CapturePathCpu(benchmark::State& state) {
    for (auto _ : state) {
        Players players(server->speechFile(3));
        sinkInputOf(players.pid);
        auto run = startPipeline(players.pid);
        if (!run) {
            state.SkipWithError("pipeline did not start");
            return;
        }
        const double cpuBefore = processCpuSeconds();
        const double wakeupsBefore = soundServerThreadWakeups();
        const auto wallBefore = Clock::now();
        const FrameCounts frames = QCoro::waitFor(consume(run->stream, wallBefore + kCapture, nullptr, nullptr));
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double wakeups = soundServerThreadWakeups() - wakeupsBefore;
        QCoro::waitFor(run->pipeline->stop());
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
        state.counters["sound_server_thread_wakeups_per_second"] = wakeups / wall;
        state.counters["rep_frames_per_second"] = FrameCounts::perSecond(frames.rep, frames.end);
        state.counters["customer_frames_per_second"] = FrameCounts::perSecond(frames.customer, frames.end);
    }
}

void BM_CapturePathDelay(benchmark::State& state) {
    for (auto _ : state) {
        Players players(clickFile());
        const auto sinkInput = sinkInputOf(players.pid);
        OnsetTimes customerSent, repSent, customerOut, repOut;
        // The same fragment sizes as the tap's and the microphone's streams.
        auto customerRef = sinkInput ? reference(customerSent, std::nullopt, *sinkInput, ProcessTap::kFragment) : nullptr;
        auto repRef = reference(repSent, QStringLiteral("mic"), std::nullopt, std::chrono::milliseconds(20));
        auto run = startPipeline(players.pid);
        if (!run || !customerRef || !repRef) {
            state.SkipWithError("capture did not start");
            return;
        }
        const FrameCounts frames = QCoro::waitFor(consume(run->stream, Clock::now() + kCapture, &repOut, &customerOut));
        QCoro::waitFor(run->pipeline->stop());
        const auto customer = delaysMs(customerSent.times(), customerOut.times());
        const auto rep = delaysMs(repSent.times(), repOut.times());
        state.counters["customer_delay_median_ms"] = percentile(customer, 0.5);
        state.counters["customer_delay_p99_ms"] = percentile(customer, 0.99);
        state.counters["customer_onsets"] = double(customer.size());
        state.counters["rep_delay_median_ms"] = percentile(rep, 0.5);
        state.counters["rep_delay_p99_ms"] = percentile(rep, 0.99);
        state.counters["rep_onsets"] = double(rep.size());
        state.counters["rep_frames_per_second"] = FrameCounts::perSecond(frames.rep, frames.end);
        state.counters["customer_frames_per_second"] = FrameCounts::perSecond(frames.customer, frames.end);
    }
}

BENCHMARK(BM_CapturePathCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CapturePathDelay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
