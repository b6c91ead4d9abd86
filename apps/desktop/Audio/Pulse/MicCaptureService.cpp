/*
 * Turns a PulseAudio record stream into packed audio frames and keeps them coming until stopped.
 * start() settles permission, then startCapture() picks source and rate, builds the packer and
 * opens the stream, whose data callback feeds the packer. When a stream is lost, its state
 * callback queues onStreamLost() on the executor, and that or the retry timer opens a new one into
 * the same packer, so the consumer's frame stream carries on. stopCapture() ends this cycle and
 * finishes the frames. The capture state has no lock of its own: starting, stopping and reopening
 * all run on the executor's thread.
 */
#include "Audio/Pulse/MicCaptureService.h"

#include "Audio/Pulse/AudioInputDevices.h"
#include "Core/UserDefaults.h"

#include <QSettings>

namespace tx {

namespace {

constexpr std::chrono::milliseconds kFragment{20};
constexpr std::chrono::milliseconds kReopenInterval = PaConnection::kReconnectDelay;

}  // namespace

MicCaptureService::MicCaptureService(std::shared_ptr<AudioAuthorizationProviding> auth, DeviceUIDReader readDeviceUID)
    : m_auth(std::move(auth)), m_readDeviceUID(std::move(readDeviceUID)), m_reopenTimer(new QTimer(&m_executor)) {
    // Single shot, because each failed attempt in reopenStream() arms the next one itself; slow
    // attempts therefore cannot pile up.
    m_reopenTimer->setSingleShot(true);
    m_reopenTimer->setInterval(kReopenInterval);
    QObject::connect(m_reopenTimer, &QTimer::timeout, &m_executor, [this] { reopenStream(); });
    // Takes the timer along as a child, so reopenStream() and stopCapture() start and stop it from
    // the thread it lives in, as QTimer requires.
    m_executor.moveToThread(m_executorThread->thread());
}

MicCaptureService::~MicCaptureService() {
    m_executorThread.reset();  // runs what was asked for, then joins, before any field goes
}

std::optional<QString> MicCaptureService::storedDeviceUID() {
    const QString uid = openStandardUserDefaults()->value(QLatin1String(userDefaults::kRepMicDeviceUID)).toString();
    if (uid.isEmpty()) return std::nullopt;
    return uid;
}

QCoro::Task<bool> MicCaptureService::ensureAuthorized() {
    const AudioAuthorizationStatus status = m_auth->authorizationStatus();
    if (status == AudioAuthorizationStatus::Authorized) co_return true;
    if (status != AudioAuthorizationStatus::NotDetermined) co_return false;  // denied or restricted: never asked
    // Named tasks: g++ 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<bool> request = m_auth->requestAccess();
    const bool granted = co_await request;
    co_return granted;
}

// Permission is settled before anything is queued on the executor, so waiting for the user's
// answer does not hold up other work there.
QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> MicCaptureService::start() {
    // Named tasks and jobs: g++ 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<bool> check = ensureAuthorized();
    const bool authorized = co_await check;
    if (!authorized) co_return tl::make_unexpected(AudioCaptureError(MicPermissionDeniedError{}));
    using Result = tl::expected<AudioFrameStream, AudioCaptureError>;
    QCoro::Task<Result> started = invokeOn<Result>(&m_executor, [this] { return startCapture(); });
    Result result = co_await started;
    co_return result;
}

QCoro::Task<> MicCaptureService::stop() {
    return invokeOn(&m_executor, [this] { stopCapture(); });
}

std::optional<QString> MicCaptureService::pickedSource() {
    // Read afresh on each call, so a stream reopened later follows a pick changed since the start.
    // An empty reader function counts as nothing picked.
    const auto uid = m_readDeviceUID ? m_readDeviceUID() : std::nullopt;
    if (!uid || uid->isEmpty()) {
        m_logger.info(QStringLiteral("No mic picked — capturing the system default input"));
        return std::nullopt;
    }
    if (!AudioInputDevices::deviceID(*uid)) {
        m_logger.error(QStringLiteral("Picked mic %1 not found (unplugged?) — capturing the system default input").arg(*uid));
        return std::nullopt;
    }
    return uid;
}

// Creates one stream and waits for it to get ready under a single hold of the connection's lock.
// Blocks the executor meanwhile. On success *error is 0; on failure the result is null.
std::unique_ptr<PaRecordStream> MicCaptureService::openStream(const std::optional<QString>& source, int* error) {
    PaConnection& connection = PaConnection::shared();
    PaConnection::Lock lock(connection);
    pa_context* context = connection.contextLocked();
    if (!context) {
        *error = PA_ERR_CONNECTIONREFUSED;
        return nullptr;
    }
    PaRecordStream::Options options;
    options.name = QStringLiteral("Microphone");
    options.device = source;
    options.sampleSpec = m_sampleSpec;
    options.fragment = kFragment;
    options.minimumBlock = kCaptureBlock;
    options.suppressEchoCancel = true;  // the backend wants the untreated voice
    // Taken before the stream exists, so that its state callback can carry the number. A failed
    // opening uses one up too, which lets onStreamLost() tell its late message from one about the
    // current stream.
    const std::uint64_t number = ++m_streamNumber;
    auto stream = PaRecordStream::createLocked(
        connection, context, options,
        [packer = std::weak_ptr<FramePacker>(m_framePacker)](const void* data, std::size_t bytes) {
            // Holds the packer weakly: once stopCapture() has let go of it, a late buffer is
            // dropped. The stream is mono float, so samples equal frames: 3840 bytes / 4 = 960,
            // which is 20 ms at 48000 Hz.
            if (auto target = packer.lock()) target->consume(data, static_cast<std::uint32_t>(bytes / sizeof(float)));
        },
        [this, number](pa_stream_state_t state) {
            // Gone with its connection or its source; handled on the executor.
            if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
                QMetaObject::invokeMethod(
                    &m_executor, [this, number] { onStreamLost(number); }, Qt::QueuedConnection);
        },
        error);
    if (stream) *error = stream->waitReadyLocked();
    // The stream was declared after the lock, so one that failed to get ready is destroyed here
    // while the lock is still held.
    if (*error != 0) return nullptr;
    return stream;
}

// Without a picked source there is nothing to fall back from, so the first result is final.
// Otherwise a failure is logged and the default source tried; *error then describes that second
// attempt.
std::unique_ptr<PaRecordStream> MicCaptureService::openRouted(const std::optional<QString>& source, int* error) {
    auto stream = openStream(source, error);
    if (!source) return stream;
    if (stream) {
        m_logger.info(QStringLiteral("Mic routed to picked device %1").arg(*source));
        return stream;
    }
    m_logger.error(QStringLiteral("Failed to route mic to device %1: %2").arg(*source, QString::fromUtf8(pa_strerror(*error))));
    return openStream(std::nullopt, error);
}

tl::unexpected<AudioCaptureError> MicCaptureService::failedToStart(int error) {
    const QString message = QString::fromUtf8(pa_strerror(error));
    m_logger.error(QStringLiteral("Microphone record stream failed to start: %1").arg(message));
    return tl::make_unexpected(AudioCaptureError(SoundServerError{error, message}));
}

tl::expected<AudioFrameStream, AudioCaptureError> MicCaptureService::startCapture() {
    // A second start is refused and leaves the running capture and its frame stream untouched.
    if (m_isRunning)
        return tl::make_unexpected(SoundServerError{PA_ERR_BUSY, QStringLiteral("Microphone capture already running")});
    PaConnection& connection = PaConnection::shared();
    const auto server = connection.serverInfo();
    if (!server) return failedToStart(PA_ERR_CONNECTIONREFUSED);
    const std::optional<QString> source = pickedSource();

    // The source's own rate; the server mixes its channels down to mono for us.
    const QString sourceName = source.value_or(server->defaultSourceName);
    // The rate is chosen from the most general to the most specific: the fallback, the server's
    // rate, then that of the source with the matching name. With a server at 48000 and a source at
    // 44100 the capture opens at 44100; if the list cannot be had or no name matches, 48000 stays.
    std::uint32_t rate = server->sampleRate ? server->sampleRate : PaConnection::kFallbackSampleRate;
    if (const auto sources = connection.sources())
        for (const PaSourceInfo& info : *sources)
            if (info.name == sourceName) rate = info.sampleSpec.rate;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, 1};

    AudioFrameStream frames;
    m_framePacker = FramePacker::create(PcmFormat{double(rate), 1, SampleFormat::Float32}, AudioChannel::Rep, frames);
    if (!m_framePacker) {
        frames.finish();
        m_logger.error(QStringLiteral("FramePacker construction failed for mic input format %1").arg(describeSampleSpec(spec)));
        return tl::make_unexpected(MicCaptureError::UnsupportedInputFormat);
    }

    // Must be set before openRouted(), as openStream() reads it. It is kept for the whole capture
    // because the packer was built for this rate, so reopened streams have to deliver the same
    // format.
    m_sampleSpec = spec;
    int error = 0;
    auto stream = openRouted(source, &error);
    // Logged once the input is routed, as the stream that starts reads it.
    m_logger.info(QStringLiteral("Mic input format: %1").arg(describeSampleSpec(spec)));
    if (!stream) {
        // Leaves the service as it was before the call, with m_isRunning still false, so start()
        // can be tried again.
        m_framePacker.reset();
        frames.finish();
        return failedToStart(error);
    }
    m_stream = std::move(stream);
    m_continuation = frames;
    m_isRunning = true;
    return frames;
}

// Compares numbers because the message is queued and may arrive after a newer stream took over. If
// the picked source fails as stream 5 and the default opens as stream 6, the message about 5 does
// not match and 6 is left alone.
void MicCaptureService::onStreamLost(std::uint64_t stream) {
    // One that failed while opening was handled by its opener.
    if (!m_isRunning || !m_stream || stream != m_streamNumber) return;
    m_logger.error(QStringLiteral("Microphone record stream lost — reopening it"));
    // Cleared first, since reopenStream() returns early while a stream is still set.
    m_stream.reset();
    reopenStream();
}

// Reached from onStreamLost() and from the timer. The guard makes a call do nothing after a stop
// or once a stream is open again.
void MicCaptureService::reopenStream() {
    if (!m_isRunning || m_stream) return;
    // The same source as at the start, or the default when it is gone; the
    // same format, which the server converts to from whatever it runs at now.
    if (!PaConnection::shared().serverInfo()) {
        m_reopenTimer->start();
        return;
    }
    int error = 0;
    // The new stream feeds the existing m_framePacker, so the consumer sees a gap in the audio but
    // not the end of its frames.
    m_stream = openRouted(pickedSource(), &error);
    if (!m_stream) {
        m_logger.error(QStringLiteral("Microphone record stream failed to reopen: %1 — trying again")
                           .arg(QString::fromUtf8(pa_strerror(error))));
        m_reopenTimer->start();
        return;
    }
    m_logger.info(QStringLiteral("Microphone record stream reopened."));
}

// Does nothing when no capture runs, so stopping twice is harmless. It also ends a capture that is
// between streams, where m_stream is null and only the timer is pending.
void MicCaptureService::stopCapture() {
    if (!m_isRunning) return;
    m_isRunning = false;
    m_reopenTimer->stop();
    m_stream.reset();  // no buffer reaches the packer after this
    // Needs no null check: startCapture() sets m_isRunning only with a packer in place, and only
    // this method clears the packer of a running capture.
    m_framePacker->finish();
    m_framePacker.reset();
    m_continuation.reset();
}

}  // namespace tx
