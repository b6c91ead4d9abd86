/*
 * Runs a private PulseAudio server as a child process, makes speech files with external tools, and
 * plays them through further child processes. Everything the server needs lies in one temporary
 * directory, and environment() is what points a child at this server rather than the machine's
 * own. Players take that environment from the server when they start, so the server has to be up
 * first. The audio tools block their caller until they finish and report failure by exception,
 * while the server's own start failure is kept as text.
 */
#include "PulseServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace tx::test {

namespace {

// The commands run in order: micsink has to exist before its monitor can be remapped, and the
// defaults name devices loaded above them. The placeholder takes the socket path, and anonymous
// access spares clients a shared cookie.
const char* kScript = R"(load-module module-native-protocol-unix auth-anonymous=1 socket=%1
load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers
load-module module-null-sink sink_name=headset sink_properties=device.description=Headset
load-module module-null-sink sink_name=micsink sink_properties=device.description=MicSink
load-module module-remap-source master=micsink.monitor source_name=mic source_properties='device.description="Test Microphone"'
set-default-sink speakers
set-default-source mic
)";

QString socketPath(const QString& dir) { return dir + QStringLiteral("/native"); }

}  // namespace

PulseServer::PulseServer() {
    const QString dir = m_dir.path();
    QDir().mkpath(dir + QStringLiteral("/run"));
    QDir().mkpath(dir + QStringLiteral("/home"));
    // A runtime directory has to be accessible to its owner alone.
    QFile::setPermissions(dir + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile script(dir + QStringLiteral("/server.pa"));
    script.open(QIODevice::WriteOnly);
    script.write(QString::fromLatin1(kScript).arg(socketPath(dir)).toUtf8());
    script.close();

    m_server.setProcessEnvironment(environment());
    // The server leaves by itself 20 s after its last client: a crashed test leaves no server behind.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -n no default script is loaded, so the script above is the whole setup. Staying in the
    // foreground keeps the server this QProcess's direct child, so its PID and state are the
    // server's own.
    m_server.start(QStringLiteral("pulseaudio"), {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                                  QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=20"),
                                                  QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=false"),
                                                  QStringLiteral("--log-level=error"), QStringLiteral("-F"), script.fileName()});
    if (!m_server.waitForStarted(5000)) {
        m_errorText = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        return;
    }
    // A started process may not have opened its socket yet, so pactl is retried until it gets an
    // answer. The deadline is checked between tries, and one try can itself take up to 5 s.
    m_running = waitUntil([this] { return pactl({QStringLiteral("info")}).has_value(); }, 10000);
    if (!m_running) {
        m_errorText = QStringLiteral("pulseaudio did not answer");
        return;
    }
    // Reached only by a server that answers: a failed start leaves this process's PULSE_SERVER as
    // it was.
    use();
}

// The variable belongs to the whole process, so with several servers the last one to call this
// wins.
void PulseServer::use() const { qputenv("PULSE_SERVER", ("unix:" + socketPath(m_dir.path())).toUtf8()); }

PulseServer::~PulseServer() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    // A server that a test has suspended does not act on the terminate request, but the kill still
    // ends it.
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(2000);
    }
}

QProcessEnvironment PulseServer::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("HOME"), m_dir.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socketPath(m_dir.path()));
    return env;
}

std::optional<QString> PulseServer::pactl(const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("pactl"), arguments);
    // waitForFinished() also returns false when pactl could not be started, so a missing tool, a
    // timeout, a crash and a nonzero exit all give nothing.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Files are made once per server and repeat count, then reused. sox counts the extra plays, so 3
// times means "repeat 2" and the file speech-3.wav; 1 or less returns the single sentence.
QString PulseServer::speechFile(int times) {
    const QString once = m_dir.path() + QStringLiteral("/speech.wav");
    if (!QFile::exists(once)) {
        makeSoundFile(QStringLiteral("espeak-ng"),
                      {QStringLiteral("-w"), once,
                       QStringLiteral("Hello, thank you for taking the time to talk with me today. "
                                      "I would like to show you how our product saves your team hours every week.")},
                      once);
    }
    if (times <= 1) return once;
    const QString repeated = m_dir.path() + QStringLiteral("/speech-%1.wav").arg(times);
    if (!QFile::exists(repeated))
        makeSoundFile(QStringLiteral("sox"), {once, repeated, QStringLiteral("repeat"), QString::number(times - 1)}, repeated);
    return repeated;
}

// Each way to fail only sets a text, so that removing the output and throwing happen in one place,
// after the process has ended.
void makeSoundFile(const QString& tool, const QStringList& arguments, const QString& output) {
    QProcess process;
    process.start(tool, arguments);
    QString failure;
    if (!process.waitForStarted(10000)) {
        failure = process.error() == QProcess::FailedToStart
                      ? QStringLiteral("%1 is missing: install the package %1").arg(tool)
                      : QStringLiteral("%1 did not start: %2").arg(tool, process.errorString());
    } else if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        failure = QStringLiteral("%1 did not finish within a minute").arg(tool);
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        failure = QStringLiteral("%1 failed (exit status %2): %3")
                      .arg(tool)
                      .arg(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1)
                      .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    } else if (!QFile::exists(output)) {
        failure = QStringLiteral("%1 wrote no %2").arg(tool, output);
    }
    if (!failure.isEmpty()) {
        QFile::remove(output);  // a partial file would pass as made next time
        throw std::runtime_error(failure.toStdString());
    }
}

CallApp::CallApp(const PulseServer& server, const QString& appRoot) : m_server(server) {
    const QString directory = appRoot + QLatin1Char('/') + directoryName();
    QDir().mkpath(directory);
    m_executable = directory + QStringLiteral("/callplayer");
    // The copy keeps the permissions of the original, so it can be run. A second CallApp below the
    // same root finds the file and reuses it.
    if (!QFile::exists(m_executable)) QFile::copy(QStringLiteral("/usr/bin/paplay"), m_executable);
}

CallApp::~CallApp() { kill(); }

Speaker::Speaker(const PulseServer& server, QString program, QString sink, QString file)
    : m_program(std::move(program)), m_arguments{QStringLiteral("--device=") + sink, std::move(file)} {
    constexpr int kMaxRestarts = 20;  // a player that cannot play at all is not started for ever
    m_player.setProcessEnvironment(server.environment());
    // The signal also comes when the file simply ends, so a short file loops. One start and 20
    // restarts give at most 21 plays, and the last exit still raises the count to 21. A program
    // that cannot be started sends no such signal and is not retried.
    QObject::connect(&m_player, &QProcess::finished, &m_player, [this] {
        m_errors += QString::fromLocal8Bit(m_player.readAllStandardError());
        if (++m_restarts <= kMaxRestarts) m_player.start(m_program, m_arguments);
    });
    m_player.start(m_program, m_arguments);
    m_player.waitForStarted(30000);
}

Speaker::~Speaker() {
    // Must come before the kill, whose finished signal would otherwise start the player again.
    m_player.disconnect();
    m_player.kill();
    m_player.waitForFinished(5000);
}

qint64 CallApp::play(const QString& file, const QString& sink) {
    // One CallApp plays one sound at a time, so the PID returned earlier ends here.
    kill();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(m_server.environment());
    m_process->start(m_executable, {QStringLiteral("--device=") + sink, file});
    if (!m_process->waitForStarted(5000)) return 0;
    return m_process->processId();
}

void CallApp::kill() {
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

// An odd last byte is ignored, and empty input gives 0 instead of a division by zero.
double rms(const QByteArray& pcm) {
    const qsizetype samples = pcm.size() / 2;
    if (samples == 0) return 0;
    double sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        // Dividing by 32768 maps -32768 to -1 and 16384 to 0.5, so a constant 16384 has an RMS of
        // 0.5.
        const double v = qFromLittleEndian<qint16>(pcm.constData() + i * 2) / 32768.0;
        sum += v * v;
    }
    return std::sqrt(sum / double(samples));
}

}  // namespace tx::test
