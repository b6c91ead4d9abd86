/*
 * Runs the real application against a development backend in a separate process, so that a
 * benchmark can start, watch and end a call. writeGuidanceScenario() writes the events as one JSON
 * object per line, DevBackendProcess starts the backend with that file and reads its port and key,
 * and CallRig builds the application on them, loads the window and signs in. The steps block until
 * they are done or have failed, and failures are kept as text. Check errorText() before using the
 * rig, since after a failure its objects or window may be null. The functions at the end read this
 * process's CPU time and memory and keep the event loop running meanwhile.
 */
#include "CallRig.h"

#include "WaitUntil.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <ctime>

#include <unistd.h>

namespace tx::bench {
namespace {

constexpr QSize kCallWindowSize(1240, 780);
// Event timestamps count from this fixed moment and not from the clock, so the same arguments
// write the same scenario.
const QDateTime kCallStart = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00Z"), Qt::ISODate);

// The timestamp advances one second per index, whatever the playing rate; the pace comes from
// at_ms in the scenario step. The common fields are inserted last and replace any of the same name
// in `fields`.
QJsonObject event(const QString& type, qint64 index, QJsonObject fields) {
    fields.insert(QStringLiteral("type"), type);
    fields.insert(QStringLiteral("version"), 1);
    fields.insert(QStringLiteral("timestamp"), kCallStart.addSecs(index).toString(Qt::ISODate));
    return fields;
}

// The n-th event of a cycle through what the live window draws: a partial
// and a final transcript turn, the guidance, and an intervention shown and
// released.
QJsonObject guidanceEvent(qint64 n) {
    // Five consecutive events share a turn, which ties them together. For n = 12 the turn is 2,
    // the speaker is the customer and the step is 2, a guidance update.
    const qint64 turn = n / 5;
    const QString speaker = turn % 2 ? QStringLiteral("rep") : QStringLiteral("customer");
    const QString said = QStringLiteral("Turn %1: we are looking at options for the whole team this quarter.").arg(turn);
    switch (n % 5) {
        case 0:
            // The partial text is the beginning of the very text that the next event sends as
            // final, for the same speaker.
            return event(QStringLiteral("transcript.delta"), n,
                         {{QStringLiteral("speaker"), speaker},
                          {QStringLiteral("text"), said.left(24)},
                          {QStringLiteral("is_final"), false}});
        case 1:
            return event(
                QStringLiteral("transcript.delta"), n,
                {{QStringLiteral("speaker"), speaker}, {QStringLiteral("text"), said}, {QStringLiteral("is_final"), true}});
        case 2: {
            // The first goal switches between open and answered from turn to turn, so successive
            // updates differ and give the window something to change.
            const bool answered = turn % 2;
            return event(
                QStringLiteral("guidance.update"), n,
                {{QStringLiteral("direction"),
                  QJsonObject{{QStringLiteral("kind"), QStringLiteral("ask_question")},
                              {QStringLiteral("target"), QStringLiteral("success_criteria")},
                              {QStringLiteral("detail"), QStringLiteral("Ask what success looks like (%1).").arg(turn)}}},
                 {QStringLiteral("status"), QStringLiteral("on_track")},
                 {QStringLiteral("goals"),
                  QJsonArray{
                      QJsonObject{{QStringLiteral("key"), QStringLiteral("success_criteria")},
                                  {QStringLiteral("status"), answered ? QStringLiteral("answered") : QStringLiteral("open")},
                                  {QStringLiteral("value"), answered ? QStringLiteral("faster onboarding") : QString()}},
                      QJsonObject{{QStringLiteral("key"), QStringLiteral("budget")},
                                  {QStringLiteral("status"), QStringLiteral("answered")},
                                  {QStringLiteral("value"), QStringLiteral("50k")},
                                  {QStringLiteral("utt"), 3}}}},
                 {QStringLiteral("stage"), QStringLiteral("discovery")}});
        }
        case 3:
            // The sequence starts at 1 and is the same in the release that follows, which is how
            // the two are matched; change both together.
            return event(QStringLiteral("intervention.update"), n,
                         {{QStringLiteral("phrase"), QStringLiteral("Ask who else signs off.")},
                          {QStringLiteral("kind"), QStringLiteral("question")},
                          {QStringLiteral("tag"), QStringLiteral("authority")},
                          {QStringLiteral("label"), QStringLiteral("Authority")},
                          {QStringLiteral("sequence"), turn + 1},
                          {QStringLiteral("shown_at"), kCallStart.addSecs(n).toString(Qt::ISODate)}});
        default:
            return event(QStringLiteral("intervention.release"), n,
                         {{QStringLiteral("sequence"), turn + 1}, {QStringLiteral("reason"), QStringLiteral("said")}});
    }
}

}  // namespace

QString writeGuidanceScenario(const QString& path, double perSecond, double callSeconds, double speedUp, Transcript transcript) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    // The count follows the call's own length, not the sped-up one: 20 a second over 600 s are
    // 12,000 events. A rate of 0 gives an empty file, and the division by perSecond below is then
    // not reached.
    const auto count = static_cast<qint64>(perSecond * callSeconds);
    // The first event once the socket has settled.
    constexpr double kFirstAtMs = 500;
    // Leaving out the transcript skips steps 0 and 1 of each cycle: m = 0, 1, 2 become n = 2, 3,
    // 4, and m = 3 becomes 7. The rate stays the same, because the time below is worked out from m
    // and not from n.
    for (qint64 m = 0; m < count; ++m) {
        // Without the transcript: only the cycle's guidance and intervention events.
        const qint64 n = transcript == Transcript::Included ? m : m / 3 * 5 + 2 + m % 3;
        // At 2 events a second played 60 times faster, event 120 is due at 500 + 120 * 1000 / 2 /
        // 60 = 1500 ms.
        const QJsonObject step{{QStringLiteral("at_ms"), qint64(kFirstAtMs + double(m) * 1000.0 / perSecond / speedUp)},
                               {QStringLiteral("message"), guidanceEvent(n)}};
        file.write(QJsonDocument(step).toJson(QJsonDocument::Compact));
        file.write("\n");
    }
    return path;
}

DevBackendProcess::DevBackendProcess(const QString& scenarioFile) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TX_DEV_LIVE_SCENARIO"), scenarioFile);
    m_process.setProcessEnvironment(environment);
    // The backend's error output goes straight to this process's own, while its standard output
    // stays readable for the loop below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(TX_DEV_BACKEND_BINARY), {QStringLiteral("--port"), QStringLiteral("0")});
    // It prints its port, then the sign-in stand-in's key.
    const QByteArray portLine = "dev-backend listening on http://127.0.0.1:";
    const QByteArray keyLine = "sign-in publishable key: ";
    // The ten seconds apply to each wait for output, not to the whole start. Reading stops at the
    // key, so the port has to come before it or in the same batch. canReadLine() leaves a
    // half-received line in the buffer until the rest has come.
    while (m_publishableKey.isEmpty() && m_process.waitForReadyRead(10000)) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith(portLine)) m_port = line.mid(portLine.size()).toUShort();
            if (line.startsWith(keyLine)) m_publishableKey = QString::fromUtf8(line.mid(keyLine.size()));
        }
    }
    if (m_port == 0 || m_publishableKey.isEmpty()) {
        // isRunning() looks at the port alone, so a backend that gave a port but no key has to be
        // reset to 0 to count as failed.
        m_port = 0;
        m_errorText = QStringLiteral("the development backend did not start: %1").arg(m_process.errorString());
    }
}

DevBackendProcess::~DevBackendProcess() {
    // The backend gets five seconds to end by itself before it is killed. The last wait makes sure
    // that the process is gone before the QProcess is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished();
}

CallRig::CallRig(const QString& scenarioFile, CoachingSessionSeams::PipelineFactory makePipeline) : m_backend(scenarioFile) {
    if (!m_backend.isRunning()) {
        m_errorText = m_backend.errorText();
        return;
    }
    // Settings and application data go to the rig's temporary directory, so a run neither reads
    // nor changes those of the user.
    m_defaults = std::make_unique<QSettings>(m_data.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat);
    AppConfig config;
    config.backendURL = m_backend.baseUrl();
    config.clerkPublishableKey = m_backend.publishableKey();
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    // The settings, secrets and engine handed over here are declared before m_objects in the
    // class, so they are destroyed after it. Keep that order.
    m_objects = std::make_unique<AppObjects>(AppObjects::Options{
        .config = config,
        .bundleInfo = {},
        .defaults = *m_defaults,
        .secrets = m_secrets,
        .dataDirectory = QDir(m_data.path()),
        .engine = m_engine,
        .makePipeline = std::move(makePipeline),
    });
    // load() creates the window, so its initial properties have to be set before.
    m_engine.setInitialProperties(m_objects->windowProperties());
    m_engine.load(QUrl(QStringLiteral("qrc:/Talvoranex/App/TalvoranexWindow.qml")));
    // A failed load leaves no root objects, and first() must not be called on an empty list. A
    // root that is not a window gives null and ends in the same error.
    if (!m_engine.rootObjects().isEmpty()) m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().first());
    if (!m_window) {
        m_errorText = QStringLiteral("the main window did not load");
        return;
    }

    auto signingIn = m_objects->auth->signInWithPassword(QStringLiteral("rep@talvoranex.dev"), QStringLiteral("talvoranex-dev"));
    // A successful sign-in is not enough: the rig also waits up to ten seconds for the current
    // user to appear, and the wait is skipped if the sign-in itself failed.
    if (!QCoro::waitFor(signingIn) || !test::waitUntil([&] { return m_objects->auth->currentUser().has_value(); }, 10000)) {
        m_errorText = QStringLiteral("the seeded user could not sign in");
        return;
    }
    m_objects->app->dismissWelcome();
}

CallRig::~CallRig() {
    // After a backend failure there are no objects, hence the null check. A running call is ended
    // while the window and the session still exist.
    if (m_objects && m_objects->session->isActive()) endCall();
    // The window goes before the objects it shows.
    qDeleteAll(m_engine.rootObjects());
}

std::optional<QString> CallRig::startCall(std::optional<QList<qint32>> processIDs) {
    CoachingSessionState& session = *m_objects->session;
    // onStart() takes no arguments, so the flags and the processes to capture have to be set on
    // the session first.
    session.setHasPassedPreFlight(true);
    session.setConsentAttestedForNextCall(true);
    session.setCapturePIDs(std::move(processIDs));
    // The call screen first: its state follows the call it sees start. The
    // window at its default size, as a window manager keeps it (the sign-in
    // screen asks for a smaller one).
    m_objects->flow->setScreen(AppFlowState::AppScreen::call());
    m_window->resize(kCallWindowSize);
    QCoro::waitFor(session.onStart());
    // An active session without an audio uplink is also reported as a failure. It is not ended
    // here; the destructor does that if it is still active.
    if (!session.isActive() || !session.hasAudioUplink())
        return session.lastError().value_or(QStringLiteral("the call did not start"));
    return std::nullopt;
}

// Returns once the whole coroutine has finished; events are processed in the meantime.
void CallRig::endCall() { QCoro::waitFor(m_objects->session->endCallAndShowSummary()); }

void CallRig::screenshot(const QString& name) const {
    const QString directory = QStringLiteral(TX_SCREENSHOT_DIR);
    QDir().mkpath(directory);
    // `name` comes without a suffix, and an earlier picture of the same name is overwritten.
    m_window->grabWindow().save(QStringLiteral("%1/%2.png").arg(directory, name));
}

// Useful as the difference of two readings. With several threads busy it can grow by more than one
// second per second of real time.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    // The second field of statm is the number of resident pages; if it is missing, value(1) is
    // empty and the result is 0.
    const double pages = statm.readAll().split(' ').value(1).toDouble();
    // With pages of 4,096 bytes, 25,600 pages are 100 MB, counted in units of 1024 * 1024 bytes.
    return pages * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Timers, sockets and drawing go on during the wait, which a plain sleep on this thread would hold
// up.
void runFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace tx::bench
