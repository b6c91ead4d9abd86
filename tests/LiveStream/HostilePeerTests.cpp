// The live stream against peers that flood it or go silent: a real local
// WebSocket server, and the development backend as a separate process that
// the test stops and continues.

#include "Guidance/TranscriptViewModel.h"
#include "LiveStream/EventRouter.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "LiveStream/WebSocketClient.h"
#include "LiveStreamServer.h"

#include "Core/Logging.h"
#include "WaitUntil.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sched.h>
#include <iostream>

using namespace tx;
using namespace std::chrono_literals;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The process's peak resident memory so far, in MiB.
qint64 peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QRegularExpression peak(QStringLiteral("VmHWM:\\s*(\\d+) kB"));
    return peak.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong() / 1024;
}

// True when runnable threads outnumber the cores this process may use: wall
// times then measure the machine, not the code.
bool machineOverloaded() {
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (!loadavg.open(QIODevice::ReadOnly)) return true;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof(cpus), &cpus) != 0) return true;
    return loadavg.readAll().split(' ').value(0).toDouble() > CPU_COUNT(&cpus);
}

// The longest the calling thread's event loop went without running a timer due every 10 ms.
class EventLoopStallMeter {
public:
    EventLoopStallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart() - 10);
        });
        m_sinceTick.start();
        m_timer.start();
    }
    qint64 longestStallMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// A WebSocket server on its own thread that sends `count` transcript deltas
// of `chars` characters to the first client, as fast as the client reads them.
class FloodServer {
public:
    FloodServer(int count, qsizetype chars) {
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context,
            [this, count, chars] {
                m_server = std::make_unique<QWebSocketServer>(QStringLiteral("flood"), QWebSocketServer::NonSecureMode);
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server.get(), &QWebSocketServer::newConnection, m_server.get(), [this, count, chars] {
                    QWebSocket* socket = m_server->nextPendingConnection();
                    socket->setParent(m_server.get());
                    startFlood(socket, count, chars);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~FloodServer() {
        QMetaObject::invokeMethod(m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port.load())); }
    int sent() const { return m_sent; }

private:
    // Words, so the transcript has tokens to split; one number makes each delta new.
    void startFlood(QWebSocket* socket, int count, qsizetype chars) {
        QString words;
        words.reserve(chars);
        while (words.size() < chars) words += QStringLiteral("word ");
        words.truncate(chars);
        auto sendMore = [this, socket, count, words]() mutable {
            // A few messages in flight at most: the server's own memory stays small.
            while (m_sent < count && socket->bytesToWrite() < 4 * qint64(words.size())) {
                words.replace(0, 8, QStringLiteral("%1").arg(m_sent, 8, 10, QLatin1Char('0')));
                socket->sendTextMessage(
                    QStringLiteral(
                        R"({"type":"transcript.delta","version":1,"timestamp":"2026-12-16T10:00:00Z","speaker":"customer","is_final":false,"text":"%1"})")
                        .arg(words));
                ++m_sent;
            }
        };
        QObject::connect(socket, &QWebSocket::bytesWritten, socket, sendMore);
        sendMore();
    }

    QThread m_thread;
    QObject* m_context = new QObject;  // the server thread's; deleted as the thread ends
    std::unique_ptr<QWebSocketServer> m_server;
    std::atomic<quint16> m_port = 0;
    std::atomic<int> m_sent = 0;
};

TEST(HostileLivePeer, AFloodOfMegabyteDeltasKeepsMemoryAndTheGuiThreadBounded) {
    // Each message is under the 1 MiB message cap; together they are 1.5 GB.
    const int count = kSanitized ? 100 : 1500;
    constexpr qsizetype kChars = 1'000'000;
    FloodServer server(count, kChars);
    ASSERT_TRUE(test::waitUntil([&] { return server.baseUrl().port() > 0; }));

    auto transcript = std::make_shared<TranscriptViewModel>();
    EventRouter router({transcript});
    WebSocketClient client(server.baseUrl(), std::make_shared<QtWebSocketTransport>(), 30.0,
                           std::make_shared<MonotonicReconnectClock>());
    LogCapture logs;
    EventLoopStallMeter stalls;
    auto events = QCoro::waitFor(client.connect(QStringLiteral("c"), QStringLiteral("t")));
    ASSERT_TRUE(events);
    router.start(*events);

    // The newest delta is never dropped: the turn ends showing it.
    const QString last = QStringLiteral("%1").arg(count - 1, 8, 10, QLatin1Char('0'));
    const auto showsLast = [&] {
        return transcript->turns().size() == 1 && transcript->turns().first().rawText.startsWith(last);
    };
    ASSERT_TRUE(test::waitUntil(showsLast, 600'000));
    const qint64 peak = peakResidentMiB();
    const qint64 stall = stalls.longestStallMs();
    std::cout << "flood of " << count << " deltas of " << kChars << " characters: peak resident " << peak
              << " MiB, longest GUI-thread stall " << stall << " ms" << std::endl;

    EXPECT_EQ(transcript->turns().first().rawText.size(), kMaxTranscriptTextChars);
    if (!kSanitized) {
        EXPECT_LT(peak, 300);
        if (!machineOverloaded()) {
            EXPECT_LT(stall, 100);
        }
    }
    QCoro::waitFor(client.disconnect());
    router.stop();
    // A consumer behind lost the oldest, and said so.
    const QStringList dropped = logs.messages(QStringLiteral("ws-client")).filter(QStringLiteral("Live event queue full"));
    if (!dropped.isEmpty()) {
        EXPECT_TRUE(dropped.first().contains(QStringLiteral("16 MiB")));
    }
}

// The development backend as a process of its own, on a free port.
class DevBackendProcess {
public:
    DevBackendProcess() {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(TX_DEV_BACKEND), {QStringLiteral("--port"), QStringLiteral("0")});
        const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        QString out;
        test::waitUntil(
            [&] {
                out += QString::fromUtf8(m_process.readAllStandardOutput());
                m_baseUrl = QUrl(listening.match(out).captured(1));
                return m_baseUrl.isValid() && !m_baseUrl.isEmpty();
            },
            20'000);
    }
    ~DevBackendProcess() {
        signal(SIGCONT);
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    QUrl baseUrl() const { return m_baseUrl; }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }

private:
    QProcess m_process;
    QUrl m_baseUrl;
};

TEST(HostileLivePeer, AStoppedBackendIsADroppedConnectionAndUnsentBytesStayBounded) {
    DevBackendProcess backend;
    ASSERT_FALSE(backend.baseUrl().isEmpty());
    const test::StartedCall call = test::startCallOn(backend.baseUrl());
    ASSERT_FALSE(call.callID.isEmpty());

    // Shortened from 10 s and 20 s so the test is quick; the rule is the same.
    const WebSocketKeepAlive keepAlive{500ms, 2000ms};
    WebSocketClient client(backend.baseUrl(), std::make_shared<QtWebSocketTransport>(2s, keepAlive), 30.0,
                           std::make_shared<MonotonicReconnectClock>());
    auto states = client.stateStream();
    auto events = QCoro::waitFor(client.connect(call.callID, call.token));
    ASSERT_TRUE(events);
    const auto nextEvent = [&] {
        return QCoro::waitFor([](AsyncQueue<WSInboundEvent> queue) -> QCoro::Task<std::optional<WSInboundEvent>> {
            co_return co_await queue.next();
        }(*events));
    };
    ASSERT_TRUE(nextEvent());  // the scenario's first event: the socket is live

    LogCapture logs;
    backend.signal(SIGSTOP);
    QElapsedTimer stopped;
    stopped.start();
    // A minute of audio meets a peer that reads nothing: the sends beyond the cap fail at once.
    const QByteArray chunk = R"({"type":"audio.chunk","data":")" + QByteArray(64 * 1024, 'A') + "\"}";
    int refused = 0;
    for (int i = 0; i < 320; ++i) {
        const auto sent = QCoro::waitFor(client.send(chunk));
        if (!sent && describe(sent.error()).contains(QStringLiteral("not reading"))) ++refused;
    }
    EXPECT_GT(refused, 0);

    // The silence is a drop: the reconnect schedule starts within the limit.
    bool reconnecting = false;
    test::waitUntil(
        [&] {
            while (auto state = states.tryNext()) reconnecting = reconnecting || state->kind == WSConnectionState::Kind::Reconnecting;
            return reconnecting;
        },
        15'000);
    ASSERT_TRUE(reconnecting);
    const qint64 noticedMs = stopped.elapsed();
    std::cout << "stopped backend noticed after " << noticedMs << " ms" << std::endl;
    EXPECT_LT(noticedMs, keepAlive.silenceLimit.count() + 5000);
    EXPECT_EQ(logs.messages(QStringLiteral("ws-socket")).filter(QStringLiteral("answered no ping")).size(), 1);

    // Continued, the backend takes the next attempt and the call's stream goes on.
    backend.signal(SIGCONT);
    ASSERT_TRUE(test::waitUntil([&] { return events->size() > 0; }, 30'000));
    EXPECT_TRUE(nextEvent());
    EXPECT_EQ(client.state(), WSConnectionState::connected());
    QCoro::waitFor(client.disconnect());
}

}  // namespace
