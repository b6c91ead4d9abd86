/*
 * Replaces the capture devices, process lookup, supervisor clock and route listener with scripted
 * fakes, so that pipeline tests need no audio hardware and sit through no real back-off. A test
 * sets the script, lets the code under test call the fake through its interface, then reads back
 * what was recorded. The capture, the call counter and the route listener's shared state each
 * carry a mutex, because the pipeline may call them from another thread than the test's. A
 * scripted start error or restart hold serves one call and is then cleared.
 */
#pragma once

#include "Audio/AudioFrame.h"
#include "Audio/AudioProcessResolving.h"
#include "Audio/MicCaptureProviding.h"
#include "Audio/OutputRouteListening.h"
#include "Audio/SupervisorClock.h"
#include "Audio/SystemAudioCaptureProviding.h"
#include "ManualClock.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>

namespace tx::test {

// Lets the other threads run for a moment (to show that nothing more happens).
inline void settle() {
    // The condition never holds, so the wait runs to its limit of 60 and its result is dropped.
    waitUntil([] { return false; }, 60);
}

// One 50 ms frame whose samples all have `amplitude` (level = amplitude / 32767).
inline QByteArray constantPcm(qint16 amplitude, int bytes = kFrameBytes) {
    QByteArray pcm(bytes, Qt::Uninitialized);
    // Samples are 16-bit, low byte first: 900 is 0x0384 and is stored as 84 03. The bound i + 1 <
    // bytes keeps the pair inside the array when the length is odd.
    for (int i = 0; i + 1 < bytes; i += 2) {
        pcm[i] = static_cast<char>(amplitude & 0xff);
        pcm[i + 1] = static_cast<char>((amplitude >> 8) & 0xff);
    }
    // The loop leaves an odd last byte unwritten in an uninitialized array; zeroing it keeps equal
    // calls equal byte for byte.
    if (bytes % 2) pcm[bytes - 1] = 0;
    return pcm;
}

// Counts a callback's calls from any thread.
class CallCounter {
public:
    std::function<void()> callback() {
        // The function holds a bare pointer to this counter, so the counter must outlive whoever
        // keeps the callback.
        return [this] {
            QMutexLocker lock(&m_mutex);
            ++m_count;
        };
    }
    int count() const {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }

private:
    mutable QMutex m_mutex;
    int m_count = 0;
};

// A one-shot release for a held fake operation; the holder resumes on its own thread.
class Hold {
public:
    QCoro::Task<> wait() { co_await m_queue.next(); }
    void release() const { m_queue.push(0); }

private:
    AsyncQueue<int> m_queue;
};

// A capture whose stream the test feeds and whose failures and restarts it scripts.
class FakeCapture : public MicCaptureProviding, public SystemAudioCaptureProviding {
public:
    // Every successful start replaces the stream, so fetch it after the start; one taken earlier
    // belongs to the previous run.
    AudioFrameStream stream() const {
        QMutexLocker lock(&m_mutex);
        return m_stream;
    }
    void failNextStart(AudioCaptureError error) {
        QMutexLocker lock(&m_mutex);
        m_startError = std::move(error);
    }
    // Results of the next restarts, in order; success once the script runs out.
    void scriptRestarts(std::deque<bool> results) {
        QMutexLocker lock(&m_mutex);
        m_restartResults = std::move(results);
    }
    // The next restart waits until `hold` is released.
    void holdNextRestart(std::shared_ptr<Hold> hold) {
        QMutexLocker lock(&m_mutex);
        m_restartHold = std::move(hold);
    }
    QList<QList<qint32>> restartCalls() const {
        QMutexLocker lock(&m_mutex);
        return m_restartCalls;
    }
    int startCalls() const {
        QMutexLocker lock(&m_mutex);
        return m_startCalls;
    }
    int stopCalls() const {
        QMutexLocker lock(&m_mutex);
        return m_stopCalls;
    }
    QList<qint32> startedWith() const {
        QMutexLocker lock(&m_mutex);
        return m_startedWith;
    }

    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start() override { return startWith({}); }
    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start(QList<qint32> processIDs) override {
        return startWith(std::move(processIDs));
    }
    QCoro::Task<> stop() override {
        QMutexLocker lock(&m_mutex);
        ++m_stopCalls;
        m_stream.finish();
        co_return;
    }
    QCoro::Task<tl::expected<void, AudioCaptureError>> restart(QList<qint32> processIDs) override {
        std::shared_ptr<Hold> hold;
        bool succeeds = true;
        {
            // The lock must be gone before the co_await, or a test calling restartCalls() during a
            // held restart would block. The call is recorded before the hold, so a test can tell
            // that a restart is under way. The stream is left alone, so frames go on through the
            // same one afterwards.
            QMutexLocker lock(&m_mutex);
            m_restartCalls.append(processIDs);
            hold = std::exchange(m_restartHold, nullptr);
            if (!m_restartResults.empty()) {
                succeeds = m_restartResults.front();
                m_restartResults.pop_front();
            }
        }
        if (hold) co_await hold->wait();
        if (succeeds) co_return tl::expected<void, AudioCaptureError>{};
        co_return tl::unexpected(
            AudioCaptureError(SystemAudioCaptureError::withStatus(SystemAudioCaptureError::Kind::TapCreationFailed, -3)));
    }

private:
    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> startWith(QList<qint32> processIDs) {
        QMutexLocker lock(&m_mutex);
        ++m_startCalls;
        m_startedWith = processIDs;
        // The error is taken out, so the next start succeeds unless a new one is set. A failed
        // start still counts in startCalls and leaves the previous stream in place.
        const auto error = std::exchange(m_startError, std::nullopt);
        if (error) co_return tl::unexpected(*error);
        m_stream = AudioFrameStream();
        // A copy: QCoro's return_value moves from lvalues of a converting type.
        co_return AudioFrameStream(m_stream);
    }

    mutable QMutex m_mutex;
    AudioFrameStream m_stream;
    std::optional<AudioCaptureError> m_startError;
    std::deque<bool> m_restartResults;
    std::shared_ptr<Hold> m_restartHold;
    QList<QList<qint32>> m_restartCalls;
    QList<qint32> m_startedWith;
    int m_startCalls = 0;
    int m_stopCalls = 0;
};

class FakeResolver : public AudioProcessResolving {
public:
    explicit FakeResolver(QList<qint32> answer = {}) : m_answer(std::move(answer)) {}
    QList<qint32> resolve(const CaptureTarget&) override { return m_answer; }

private:
    QList<qint32> m_answer;
};

// Supervisor waits on a ManualClock.
class ManualSupervisorClock : public SupervisorClock {
public:
    explicit ManualSupervisorClock(ManualClock clock) : m_clock(std::move(clock)) {}
    QCoro::Task<bool> sleep(double seconds, CancelToken token) override {
        return m_clock.sleepFunction()(secondsToDuration(seconds), std::move(token));
    }

private:
    // Held by value: the tests advance their own ManualClock and rely on its copies sharing one
    // state.
    ManualClock m_clock;
};

// A route listener the test fires by hand.
class FakeRouteListener : public OutputRouteListening {
public:
    // The listener is owned by the code under test, so its counters and callback live here, where
    // the test can reach them whatever the listener's lifetime.
    struct Shared {
        QMutex mutex;
        std::function<void()> onRouteChanged;
        int starts = 0;
        int stops = 0;
        std::optional<double> debounce;
    };
    explicit FakeRouteListener(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    bool start(std::function<void()> onRouteChanged) override {
        QMutexLocker lock(&m_shared->mutex);
        ++m_shared->starts;
        m_shared->onRouteChanged = std::move(onRouteChanged);
        return true;
    }
    void stop() override {
        QMutexLocker lock(&m_shared->mutex);
        ++m_shared->stops;
        // A route change fired after stop finds no function to call.
        m_shared->onRouteChanged = nullptr;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace tx::test
