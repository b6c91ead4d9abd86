#pragma once

#include "Audio/Pulse/PaConnection.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tx {

// What the captures hand their frame packer at a time, at least: 10 ms
// converts in one go without holding a voice back noticeably.
inline constexpr std::chrono::milliseconds kCaptureBlock{10};

// One record stream of the shared connection. Data and state callbacks run
// on the mainloop thread and must not block. Made and destroyed from any
// thread; the destructor takes the mainloop lock, after it no callback runs.
class PaRecordStream {
public:
    struct Options {
        QString name;
        std::optional<QString> device;  // source name; none: the server's default
        pa_sample_spec sampleSpec{};
        std::chrono::milliseconds fragment{20};  // the server's default would add seconds of latency
        // Data is handed on in blocks of at least this much: a source may
        // deliver a few samples at a time, and each handover costs a
        // conversion. Zero hands on every buffer as it comes.
        std::chrono::milliseconds minimumBlock{0};
        std::optional<std::uint32_t> monitorSinkInput;  // record only this sink input's output
        bool dontMove = false;
        bool suppressEchoCancel = false;
    };
    // Bytes of audio in the requested format; `data` is null for a hole in
    // the recording (to be read as silence; only without a minimum block,
    // which fills holes with silence itself).
    using DataHandler = std::function<void(const void* data, std::size_t bytes)>;
    using StateHandler = std::function<void(pa_stream_state_t state)>;

    // With the lock held and a ready context. Nothing (and `error` set to the
    // server's error code) when the stream cannot even be made.
    static std::unique_ptr<PaRecordStream> createLocked(PaConnection& connection, pa_context* context, const Options& options,
                                                        DataHandler onData, StateHandler onState, int* error);
    ~PaRecordStream();
    PaRecordStream(const PaRecordStream&) = delete;
    PaRecordStream& operator=(const PaRecordStream&) = delete;

    // With the lock held: waits until the stream is ready or failed. Returns
    // 0 when ready, else the server's error code. Not on the mainloop thread.
    int waitReadyLocked(std::chrono::milliseconds timeout = PaConnection::kDefaultTimeout);

private:
    PaRecordStream(PaConnection& connection, DataHandler onData, StateHandler onState);
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    void collect(const void* data, std::size_t bytes);
    static void onStateChanged(pa_stream* stream, void* self);

    PaConnection& m_connection;
    pa_stream* m_stream = nullptr;
    DataHandler m_onData;
    StateHandler m_onState;
    std::size_t m_minimumBytes = 0;
    std::size_t m_frameBytes = 1;
    std::vector<char> m_pending;  // less than a minimum block, not yet handed on
};

QString describeSampleSpec(const pa_sample_spec& spec);

}  // namespace tx
