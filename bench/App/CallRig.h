#pragma once

#include "App/AppObjects.h"
#include "Platform/Auth/SecretStore.h"

#include <QDateTime>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace tx::bench {

// Live events of the guidance kind the live window draws, `perSecond` of
// them over `callSeconds` of a call, played `speedUp` times faster: a
// scenario file for the development backend. The transcript's turns differ,
// as a long call's do; without them only guidance and interventions come.
enum class Transcript { Included, LeftOut };
QString writeGuidanceScenario(const QString& path, double perSecond, double callSeconds, double speedUp = 1,
                              Transcript transcript = Transcript::Included);

// The development backend as a process of its own (its CPU and memory are
// not the application's), playing `scenarioFile` to every live socket.
class DevBackendProcess {
public:
    explicit DevBackendProcess(const QString& scenarioFile);
    ~DevBackendProcess();

    bool isRunning() const { return m_port != 0; }
    QString errorText() const { return m_errorText; }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    QString publishableKey() const { return m_publishableKey; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_publishableKey;
    QString m_errorText;
};

// The application as the process makes it, over the development backend:
// its objects, its main window, the seeded user signed in and past the
// welcome, ready for a call.
class CallRig {
public:
    CallRig(const QString& scenarioFile, CoachingSessionSeams::PipelineFactory makePipeline = {});
    ~CallRig();

    // Empty once the rig is ready.
    QString errorText() const { return m_errorText; }
    QQuickWindow* window() const { return m_window; }
    AppObjects& objects() { return *m_objects; }

    // Starts a call on the call screen, capturing `processIDs` (none:
    // microphone only); its refusal's text on failure.
    std::optional<QString> startCall(std::optional<QList<qint32>> processIDs);
    void endCall();
    // Saves the window under the build's screenshots/bench/.
    void screenshot(const QString& name) const;

private:
    DevBackendProcess m_backend;
    QTemporaryDir m_data;
    std::unique_ptr<QSettings> m_defaults;
    MemorySecretStore m_secrets;
    QQmlApplicationEngine m_engine;
    std::unique_ptr<AppObjects> m_objects;
    QQuickWindow* m_window = nullptr;
    QString m_errorText;
};

// CPU seconds this process has run, all threads.
double processCpuSeconds();
// This process's resident memory, in MB.
double residentMegabytes();
// Runs the event loop for `duration`.
void runFor(std::chrono::milliseconds duration);

}  // namespace tx::bench
