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
    // Points this process's sound-server connection at this server (done at start).
    void use() const;
    // The environment for child processes (players, pactl) of this server.
    QProcessEnvironment environment() const;

    // Runs pactl against this server; its standard output, or nothing on failure.
    std::optional<QString> pactl(const QStringList& arguments) const;

    // A spoken sentence of about five seconds (espeak-ng), repeated `times`
    // (sox). A tool that is missing or fails stops the process with its name.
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

// RMS of s16le PCM, 0 to 1.
double rms(const QByteArray& pcm);

}  // namespace tx::test
