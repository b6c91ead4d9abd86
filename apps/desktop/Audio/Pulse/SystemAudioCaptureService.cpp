/*
 * Runs one capture at a time, with each public call handed to the executor's thread. Starting
 * opens the frame stream, notes which executable each process runs and calls buildTap(), which
 * picks the usable processes and connects a new ProcessTap to a new FramePacker writing into that
 * stream. A restart replaces tap and packer but keeps the stream in m_outputContinuation; stopping
 * removes both and finishes it. The tap delivers samples on the mainloop thread, not on the
 * executor's.
 */
#include "Audio/Pulse/SystemAudioCaptureService.h"

#include "Audio/CaptureTarget.h"
#include "Audio/Pulse/ProcessAudioFinder.h"

namespace tx {

namespace {
using Kind = SystemAudioCaptureError::Kind;
}  // namespace

SystemAudioCaptureService::SystemAudioCaptureService() { m_executor.moveToThread(m_executorThread->thread()); }

// Left to declaration order, the thread would be destroyed after m_executor, m_tap and the other
// fields its jobs use, hence the explicit reset.
SystemAudioCaptureService::~SystemAudioCaptureService() {
    m_executorThread.reset();  // runs what was asked for, then joins, before any field goes
}

QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> SystemAudioCaptureService::start(QList<qint32> processIDs) {
    using StartResult = tl::expected<AudioFrameStream, AudioCaptureError>;
    return invokeOn<StartResult>(&m_executor, [this, processIDs] { return startCapture(processIDs); });
}

QCoro::Task<> SystemAudioCaptureService::stop() {
    return invokeOn(&m_executor, [this] { stopCapture(); });
}

QCoro::Task<tl::expected<void, AudioCaptureError>> SystemAudioCaptureService::restart(QList<qint32> processIDs) {
    return invokeOn<Result>(&m_executor, [this, processIDs] { return restartCapture(processIDs); });
}

QCoro::Task<IOProcCounts> SystemAudioCaptureService::drainIOProcDiagnostics() {
    return invokeOn<IOProcCounts>(&m_executor, [this] {
        // Each exchange reads and zeroes in one step, so an increment from the mainloop thread
        // lands in this drain or the next. The two counters are not taken as one snapshot.
        return IOProcCounts{m_diagnostics->invocations.exchange(0), m_diagnostics->buffersDelivered.exchange(0)};
    });
}

tl::expected<AudioFrameStream, AudioCaptureError> SystemAudioCaptureService::startCapture(const QList<qint32>& processIDs) {
    if (m_isRunning)
        return tl::make_unexpected(SoundServerError{PA_ERR_BUSY, QStringLiteral("Call-application capture already running")});
    AudioFrameStream frames;
    m_outputContinuation = frames;
    m_pickedExecutables.clear();
    for (qint32 pid : processIDs) m_pickedExecutables.insert(pid, ProcessAudioFinder::executablePath(pid));
    // A failed start finishes and forgets the stream, so the service is idle again and start() can
    // be retried.
    if (const Result built = buildTap(processIDs); !built) {
        frames.finish();
        m_outputContinuation.reset();
        return tl::make_unexpected(built.error());
    }
    m_isRunning = true;
    m_logger.info(QStringLiteral("System audio capture started for PIDs %1").arg(formatProcessIDs(processIDs)));
    return frames;
}

SystemAudioCaptureService::Result SystemAudioCaptureService::restartCapture(const QList<qint32>& processIDs) {
    if (!m_outputContinuation) return tl::make_unexpected(SystemAudioCaptureError::of(Kind::NotStarted));
    m_logger.info(QStringLiteral("System audio capture restart requested for PIDs %1").arg(formatProcessIDs(processIDs)));
    teardownTap();
    // Zeroed only after the old tap is gone, so none of its mixes counts for the new one.
    m_diagnostics->invocations.store(0);
    m_diagnostics->buffersDelivered.store(0);
    // A failed rebuild leaves no tap but keeps the stream and m_isRunning: another restart can try
    // again, start() still answers busy, and stop() ends the stream.
    if (const Result built = buildTap(processIDs); !built) return built;
    m_isRunning = true;
    m_logger.info(QStringLiteral("System audio capture rebuilt for PIDs %1").arg(formatProcessIDs(processIDs)));
    return {};
}

void SystemAudioCaptureService::stopCapture() {
    if (m_isRunning) {
        m_isRunning = false;
        // The tap goes before the stream is finished, so no mix writes frames into an ended
        // stream.
        teardownTap();
        if (m_outputContinuation) m_outputContinuation->finish();
        m_outputContinuation.reset();
        m_logger.info(QStringLiteral("System audio capture stopped."));
        return;
    }
    if (m_outputContinuation) m_outputContinuation->finish();
    m_outputContinuation.reset();
}

// Compares with the executable noted at start, which a restart does not refresh. A PID noted with
// one path and now showing another gives false, as does one whose path could not be read at start;
// a PID that was not in the start list gives true.
bool SystemAudioCaptureService::stillThePickedProcess(qint32 pid) const {
    const auto picked = m_pickedExecutables.find(pid);
    if (picked == m_pickedExecutables.end()) return true;  // found afresh by the resolver
    const auto now = ProcessAudioFinder::executablePath(pid);
    return picked.value() && now == picked.value();
}

SystemAudioCaptureService::Result SystemAudioCaptureService::buildTap(const QList<qint32>& processIDs) {
    if (!m_outputContinuation) return tl::make_unexpected(SystemAudioCaptureError::of(Kind::NotStarted));

    PaConnection& connection = PaConnection::shared();
    QSet<qint32> clientPIDs;
    // If the client list cannot be had, the set stays empty, each PID is skipped and the result is
    // processNotFound.
    if (const auto clients = connection.clients())
        for (const PaClientInfo& client : *clients)
            if (client.pid) clientPIDs.insert(*client.pid);
    QSet<qint32> members;
    for (qint32 pid : processIDs) {
        if (!clientPIDs.contains(pid)) {
            m_logger.error(QStringLiteral("Tap member PID %1 has no sound-server client — skipped").arg(pid));
        } else if (!stillThePickedProcess(pid)) {
            m_logger.error(QStringLiteral("Tap member PID %1 now runs another program — skipped").arg(pid));
        } else {
            members.insert(pid);
        }
    }
    if (members.isEmpty()) {
        m_logger.error(QStringLiteral("No tap target in %1 has a sound-server client").arg(formatProcessIDs(processIDs)));
        return tl::make_unexpected(SystemAudioCaptureError::processNotFound(processIDs.isEmpty() ? -1 : processIDs.first()));
    }

    const auto server = connection.serverInfo();
    // An unknown server or a rate of zero uses the fallback. The tap and the packer must get the
    // same rate, since samples pass between them without conversion.
    const std::uint32_t rate = server && server->sampleRate ? server->sampleRate : PaConnection::kFallbackSampleRate;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, rate, 1};

    // Built before the tap, which may deliver from the mainloop thread as soon as it exists.
    auto packer =
        FramePacker::create(PcmFormat{double(rate), 1, SampleFormat::Float32}, AudioChannel::Customer, *m_outputContinuation);
    if (!packer) {
        m_logger.error(QStringLiteral("FramePacker construction failed for delivered format %1").arg(describeSampleSpec(format)));
        return tl::make_unexpected(SystemAudioCaptureError::of(Kind::FramePackerUnsupportedFormat));
    }
    int error = 0;
    auto tap = ProcessTap::create(
        members, rate,
        [weak = std::weak_ptr<FramePacker>(packer)](const float* samples, std::uint32_t frames) {
            if (auto target = weak.lock()) target->consume(samples, frames);
        },
        m_diagnostics, &error);
    if (!tap) {
        m_logger.error(QStringLiteral("Process tap creation failed: %1").arg(QString::fromUtf8(pa_strerror(error))));
        return tl::make_unexpected(SystemAudioCaptureError::withStatus(Kind::TapCreationFailed, error));
    }
    // Stored only once both exist, so an earlier failure leaves both fields empty.
    m_tap = std::move(tap);
    m_framePacker = std::move(packer);
    m_logger.info(QStringLiteral("Process tap created for PIDs %1").arg(formatProcessIDs(processIDs)));
    m_logger.info(QStringLiteral("Tap format for PIDs %1: %2").arg(formatProcessIDs(processIDs), describeSampleSpec(format)));
    return {};
}

void SystemAudioCaptureService::teardownTap() {
    m_tap.reset();          // no mixing callback runs after this
    m_framePacker.reset();  // released, not finished: the stream carries on
}

}  // namespace tx
