#pragma once

#include "WaitUntil.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace tx::test {

// A private PulseAudio server for one test or benchmark process: its own runtime and home
// directories, a native-protocol socket, three null sinks ("speakers", the
// default; "headset"; "micsink") and a microphone source "mic" that records
// what is played into "micsink". Starting it points this process's
// sound-server connection at it (PULSE_SERVER); it works as root.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool isRunning() const { return m_running; }
    QString errorText() const { return m_errorText; }
    QString directory() const { return m_dir.path(); }
    // The server's process: tests stop, resume or kill it by this ID.
    qint64 processID() const { return m_server.processId(); }
    // Points this process's sound-server connection at this server (done at start).
    void use() const;
    // The environment for child processes (players, pactl) of this server.
    QProcessEnvironment environment() const;

    // Runs pactl against this server; its standard output, or nothing on failure.
    std::optional<QString> pactl(const QStringList& arguments) const;

    // A spoken sentence of about five seconds (espeak-ng), repeated `times`
    // (sox). Throws, naming the tool, when one is missing or fails.
    QString speechFile(int times = 1);

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    bool m_running = false;
    QString m_errorText;
};

// A "call application" for capture tests: a copy of paplay installed as
// <root>/CallApp/callplayer (the name keeps it in playback mode), so that
// it lives in an application directory of its own below `appRoot`.
class CallApp {
public:
    CallApp(const PulseServer& server, const QString& appRoot);
    ~CallApp();

    // Plays `file` on `sink`; returns the player's PID (0 on failure).
    qint64 play(const QString& file, const QString& sink = QStringLiteral("speakers"));
    void kill();
    QString executable() const { return m_executable; }
    static QString directoryName() { return QStringLiteral("CallApp"); }

private:
    const PulseServer& m_server;
    QString m_executable;
    std::unique_ptr<QProcess> m_process;
};

// Sound played on a sink for as long as the test runs, by `program` (paplay
// or a call application), started again whenever its player ends early (a
// busy machine drops a stream now and then), at most 20 times.
class Speaker {
public:
    Speaker(const PulseServer& server, QString program, QString sink, QString file);
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;
    int restarts() const { return m_restarts; }
    // What the players printed on their errors.
    QString errors() const { return m_errors; }

private:
    QString m_program;
    QStringList m_arguments;
    QProcess m_player;
    int m_restarts = 0;
    QString m_errors;
};

// Runs a tool that writes the sound file `output` (espeak-ng, sox). Throws
// std::runtime_error naming the tool when it is missing, fails or writes
// nothing: a test then fails with that reason instead of hearing silence.
void makeSoundFile(const QString& tool, const QStringList& arguments, const QString& output);

// RMS of s16le PCM, 0 to 1.
double rms(const QByteArray& pcm);

}  // namespace tx::test
