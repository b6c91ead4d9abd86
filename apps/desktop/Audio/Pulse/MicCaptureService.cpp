#include "Audio/Pulse/MicCaptureService.h"

#include "Audio/Pulse/AudioInputDevices.h"
#include "Core/UserDefaults.h"

#include <QSettings>


namespace tx {

namespace {

constexpr std::chrono::milliseconds kFragment{20};
constexpr std::uint32_t kFallbackRate = 48000;

}  // namespace

MicCaptureService::MicCaptureService(std::shared_ptr<AudioAuthorizationProviding> auth, DeviceUIDReader readDeviceUID)
    : m_auth(std::move(auth)), m_readDeviceUID(std::move(readDeviceUID)) {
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

std::unique_ptr<PaRecordStream> MicCaptureService::openStream(const std::optional<QString>& source, pa_sample_spec spec,
                                                              std::weak_ptr<FramePacker> packer, int* error) {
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
    options.sampleSpec = spec;
    options.fragment = kFragment;
    options.minimumBlock = kCaptureBlock;
    options.suppressEchoCancel = true;  // the backend wants the untreated voice
    auto stream = PaRecordStream::createLocked(
        connection, context, options,
        [packer = std::move(packer)](const void* data, std::size_t bytes) {
            if (auto target = packer.lock()) target->consume(data, static_cast<std::uint32_t>(bytes / sizeof(float)));
        },
        {}, error);
    if (stream) *error = stream->waitReadyLocked();
    if (*error != 0) return nullptr;
    return stream;
}

tl::unexpected<AudioCaptureError> MicCaptureService::failedToStart(int error) {
    const QString message = QString::fromUtf8(pa_strerror(error));
    m_logger.error(QStringLiteral("Microphone record stream failed to start: %1").arg(message));
    return tl::make_unexpected(AudioCaptureError(SoundServerError{error, message}));
}

tl::expected<AudioFrameStream, AudioCaptureError> MicCaptureService::startCapture() {
    if (m_isRunning)
        return tl::make_unexpected(SoundServerError{PA_ERR_BUSY, QStringLiteral("Microphone capture already running")});
    PaConnection& connection = PaConnection::shared();
    const auto server = connection.serverInfo();
    if (!server) return failedToStart(PA_ERR_CONNECTIONREFUSED);
    const std::optional<QString> source = pickedSource();

    // The source's own rate; the server mixes its channels down to mono for us.
    const QString sourceName = source.value_or(server->defaultSourceName);
    std::uint32_t rate = server->sampleRate ? server->sampleRate : kFallbackRate;
    if (const auto sources = connection.sources())
        for (const PaSourceInfo& info : *sources)
            if (info.name == sourceName) rate = info.sampleSpec.rate;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, 1};

    AudioFrameStream frames;
    auto packer = FramePacker::create(PcmFormat{double(rate), 1, SampleFormat::Float32}, AudioChannel::Rep, frames);
    if (!packer) {
        frames.finish();
        m_logger.error(QStringLiteral("FramePacker construction failed for mic input format %1").arg(describeSampleSpec(spec)));
        return tl::make_unexpected(MicCaptureError::UnsupportedInputFormat);
    }

    int error = 0;
    auto stream = openStream(source, spec, packer, &error);
    if (source) {
        if (stream) {
            m_logger.info(QStringLiteral("Mic routed to picked device %1").arg(*source));
        } else {
            m_logger.error(QStringLiteral("Failed to route mic to device %1: %2")
                               .arg(*source, QString::fromUtf8(pa_strerror(error))));
            stream = openStream(std::nullopt, spec, packer, &error);
        }
    }
    // Logged once the input is routed, as the stream that starts reads it.
    m_logger.info(QStringLiteral("Mic input format: %1").arg(describeSampleSpec(spec)));
    if (!stream) {
        frames.finish();
        return failedToStart(error);
    }
    m_stream = std::move(stream);
    m_framePacker = std::move(packer);
    m_continuation = frames;
    m_isRunning = true;
    return frames;
}

void MicCaptureService::stopCapture() {
    if (!m_isRunning) return;
    m_isRunning = false;
    m_stream.reset();  // no buffer reaches the packer after this
    m_framePacker->finish();
    m_framePacker.reset();
    m_continuation.reset();
}

}  // namespace tx
