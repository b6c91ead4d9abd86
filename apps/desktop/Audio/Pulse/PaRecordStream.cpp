/*
 * Records audio from the sound server and passes it to a data handler, gathered into larger blocks
 * if a minimum is set. createLocked makes the stream, registers the callbacks and starts
 * connecting; waitReadyLocked then waits for the outcome. After that the mainloop calls onRead,
 * which drains the buffered fragments into collect. State changes wake the waiting thread through
 * the connection and also go to the state handler.
 */
#include "Audio/Pulse/PaRecordStream.h"

namespace tx {

QString describeSampleSpec(const pa_sample_spec& spec) {
    char text[PA_SAMPLE_SPEC_SNPRINT_MAX];
    pa_sample_spec_snprint(text, sizeof text, &spec);
    return QString::fromLatin1(text);
}

PaRecordStream::PaRecordStream(PaConnection& connection, DataHandler onData, StateHandler onState)
    : m_connection(connection), m_onData(std::move(onData)), m_onState(std::move(onState)) {}

std::unique_ptr<PaRecordStream> PaRecordStream::createLocked(PaConnection& connection, pa_context* context,
                                                             const Options& options, DataHandler onData, StateHandler onState,
                                                             int* error) {
    std::unique_ptr<PaRecordStream> result(new PaRecordStream(connection, std::move(onData), std::move(onState)));
    pa_proplist* properties = pa_proplist_new();
    if (options.suppressEchoCancel) pa_proplist_sets(properties, PA_PROP_FILTER_SUPPRESS, "echo-cancel");
    result->m_stream =
        pa_stream_new_with_proplist(context, options.name.toUtf8().constData(), &options.sampleSpec, nullptr, properties);
    pa_proplist_free(properties);
    if (!result->m_stream) {
        if (error) *error = pa_context_errno(context);
        return nullptr;
    }
    // Both sizes are set before the stream connects, since collect relies on them. At 48 kHz
    // stereo float a frame has 8 bytes, so a 10 ms minimum is 480 frames or 3840 bytes.
    result->m_frameBytes = pa_frame_size(&options.sampleSpec);
    result->m_minimumBytes =
        pa_usec_to_bytes(static_cast<pa_usec_t>(options.minimumBlock.count()) * PA_USEC_PER_MSEC, &options.sampleSpec);
    result->m_pending.reserve(result->m_minimumBytes * 2);
    pa_stream_set_read_callback(result->m_stream, &PaRecordStream::onRead, result.get());
    pa_stream_set_state_callback(result->m_stream, &PaRecordStream::onStateChanged, result.get());
    // The sink input to monitor has to be chosen before the stream connects.
    if (options.monitorSinkInput) pa_stream_set_monitor_stream(result->m_stream, *options.monitorSinkInput);

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(
        pa_usec_to_bytes(static_cast<pa_usec_t>(options.fragment.count()) * PA_USEC_PER_MSEC, &options.sampleSpec));
    unsigned flags = PA_STREAM_ADJUST_LATENCY;
    if (options.dontMove) flags |= PA_STREAM_DONT_MOVE;
    // Keeps the name's bytes alive through the connect call; a null name asks for the server's
    // default source.
    const QByteArray device = options.device ? options.device->toUtf8() : QByteArray();
    if (pa_stream_connect_record(result->m_stream, options.device ? device.constData() : nullptr, &attributes,
                                 static_cast<pa_stream_flags_t>(flags)) < 0) {
        if (error) *error = pa_context_errno(context);
        return nullptr;
    }
    return result;
}

PaRecordStream::~PaRecordStream() {
    if (!m_stream) return;
    PaConnection::Lock lock(m_connection);
    // The callbacks go first, so that disconnecting cannot call into an object being destroyed.
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
}

int PaRecordStream::waitReadyLocked(std::chrono::milliseconds timeout) {
    m_connection.waitLocked([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; }, timeout);
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY) return 0;
    // When the context holds no error, as when the time merely ran out, a timeout is reported,
    // because 0 means ready to the caller.
    const int error = pa_context_errno(pa_stream_get_context(m_stream));
    return error != 0 ? error : PA_ERR_TIMEOUT;
}

void PaRecordStream::onRead(pa_stream* stream, std::size_t, void* self) {
    auto* owner = static_cast<PaRecordStream*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // Zero bytes means nothing was peeked, so nothing may be dropped. A hole has a null
        // pointer but a byte count; it goes to collect and is dropped like data.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        owner->collect(data, bytes);
        pa_stream_drop(stream);
    }
}

void PaRecordStream::collect(const void* data, std::size_t bytes) {
    if (!m_onData) return;
    if (m_minimumBytes == 0) {
        m_onData(data, bytes);
        return;
    }
    if (data) {
        const auto* first = static_cast<const char*>(data);
        m_pending.insert(m_pending.end(), first, first + bytes);
    } else {
        m_pending.insert(m_pending.end(), bytes, 0);  // a hole: silence (all-zero bytes in float and signed formats)
    }
    if (m_pending.size() < m_minimumBytes) return;
    // All whole frames go out, not just the minimum. With 8-byte frames and a minimum of 3840,
    // 3844 pending bytes hand on 3840 and keep 4 for the next call.
    const std::size_t whole = m_pending.size() / m_frameBytes * m_frameBytes;
    m_onData(m_pending.data(), whole);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(whole));
}

void PaRecordStream::onStateChanged(pa_stream* stream, void* self) {
    auto* owner = static_cast<PaRecordStream*>(self);
    owner->m_connection.signal();
    if (owner->m_onState) owner->m_onState(pa_stream_get_state(stream));
}

}  // namespace tx
