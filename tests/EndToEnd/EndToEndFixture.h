#pragma once

// The whole application as a user meets it, for the end-to-end tests: the
// built application and the development backend as child processes, a
// private sound server, a virtual X server, and the application's remote control.

#include "PulseTest.h"
#include "Shell/DeviceFingerprint.h"
#include "Shell/PreferencesStore.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace tx::test::endtoend {

// Generous: the machine may be running every other test at the same time.
constexpr int kStartTimeoutMs = 30000;
constexpr int kStepTimeoutMs = 20000;

// The first match of `pattern` in a file a child process writes, within `timeoutMs`.
inline QString waitForLine(const QString& file, const QRegularExpression& pattern, int timeoutMs) {
    QString found;
    waitUntil(
        [&] {
            QFile log(file);
            if (!log.open(QIODevice::ReadOnly)) return false;
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(log.readAll()));
            if (match.hasMatch()) found = match.captured(1);
            return match.hasMatch();
        },
        timeoutMs);
    return found;
}

// The end of a child's output; all of it for a negative length.
inline QString tail(const QString& file, qsizetype characters = 4000) {
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(log.readAll());
    return characters < 0 ? text : text.right(characters);
}

// A child process that ends with the test; its output goes to a file.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment, QString log)
        : m_log(std::move(log)) {
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(m_log);
        m_process.setStandardErrorFile(m_log, QIODevice::Append);
        m_process.start(program, arguments);
        m_process.waitForStarted(kStartTimeoutMs);
    }
    ~Child() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    QString log() const { return m_log; }
    void terminate() { m_process.terminate(); }
    // Whether it ended by itself within `timeoutMs`, with exit status 0.
    ::testing::AssertionResult exitsCleanly(int timeoutMs) {
        if (!m_process.waitForFinished(timeoutMs)) return ::testing::AssertionFailure() << "still running";
        if (m_process.exitStatus() != QProcess::NormalExit) return ::testing::AssertionFailure() << "crashed";
        if (m_process.exitCode() != 0) return ::testing::AssertionFailure() << "exit code " << m_process.exitCode();
        return ::testing::AssertionSuccess();
    }

private:
    QProcess m_process;
    QString m_log;
};

// Two voices that take turns, as in a call: the customer's sentence, then the
// rep's, over and over for about four minutes. They must not talk at once:
// the rep's microphone is silenced while the customer speaks.
struct Conversation {
    QString customer;
    QString rep;
};

inline Conversation conversation(PulseServer& server, const QString& dir) {
    const QString sentence = server.speechFile();
    const QString pause = dir + QStringLiteral("/pause.wav");
    makeSoundFile(QStringLiteral("sox"), {sentence, pause, QStringLiteral("vol"), QStringLiteral("0")}, pause);
    const auto voice = [&](const QString& name, const QString& first, const QString& second) {
        const QString turn = dir + QLatin1Char('/') + name + QStringLiteral("-turn.wav");
        const QString all = dir + QLatin1Char('/') + name + QStringLiteral(".wav");
        makeSoundFile(QStringLiteral("sox"),
                      {first, second, turn, QStringLiteral("pad"), QStringLiteral("0"), QStringLiteral("1")}, turn);
        makeSoundFile(QStringLiteral("sox"), {turn, all, QStringLiteral("repeat"), QStringLiteral("19")}, all);
        return all;
    };
    return {voice(QStringLiteral("customer"), sentence, pause), voice(QStringLiteral("rep"), pause, sentence)};
}

// The application's remote control (tests/EndToEnd/AppAutomation.cpp), one
// command a line.
class Automation {
public:
    bool connect(const QString& path, const Child& app) {
        m_socket.abort();
        return waitUntil(
            [&] {
                if (!app.isRunning()) return false;
                m_socket.connectToServer(path);
                return m_socket.waitForConnected(1000);
            },
            kStartTimeoutMs);
    }
    // "ok" or "error", a tab and a text; "error\t…" when the application does not answer.
    QString send(const QStringList& command) {
        m_socket.write(command.join(QLatin1Char('\t')).toUtf8() + '\n');
        const QDeadlineTimer deadline(kStepTimeoutMs);
        while (!m_socket.canReadLine()) {
            if (deadline.hasExpired() || m_socket.state() != QLocalSocket::ConnectedState)
                return QStringLiteral("error\tthe application does not answer");
            m_socket.waitForReadyRead(100);
        }
        return QString::fromUtf8(m_socket.readLine()).chopped(1);
    }

private:
    QLocalSocket m_socket;
};

// The real application against the development backend and a private sound
// server, under a virtual X server of its own, driven through its remote control.
class EndToEndTest : public PulseTest {
protected:
    void SetUp() override {
        PulseTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home + QStringLiteral("/.local/share/applications"));
        QDir().mkpath(screenshots);
        startBackend();
        startDisplay();
    }

    // What the backend plays during a call: a shipped scenario's name or a file.
    virtual QString liveScenario() const { return QStringLiteral(TX_CALL_SCENARIO); }

    void startBackend() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TX_DEV_LIVE_SCENARIO"), liveScenario());
        backend = std::make_unique<Child>(QStringLiteral(TX_DEV_BACKEND_BINARY),
                                          QStringList{QStringLiteral("--port"), QStringLiteral("0")}, environment,
                                          dir.filePath(QStringLiteral("backend.log")));
        const QString port = waitForLine(
            backend->log(), QRegularExpression(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)")), kStartTimeoutMs);
        publishableKey =
            waitForLine(backend->log(), QRegularExpression(QStringLiteral("sign-in publishable key: (\\S+)")), kStartTimeoutMs);
        ASSERT_FALSE(port.isEmpty() || publishableKey.isEmpty()) << tail(backend->log()).toStdString();
        backendURL = QStringLiteral("http://127.0.0.1:") + port;
    }

    // A virtual X server of its own (it picks a free display and names it);
    // without one the application draws offscreen.
    void startDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        display = std::make_unique<Child>(
            xvfb,
            QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
            QProcessEnvironment::systemEnvironment(), dir.filePath(QStringLiteral("xvfb.log")));
        const QString number = waitForLine(
            display->log(), QRegularExpression(QStringLiteral("^(\\d+)$"), QRegularExpression::MultilineOption), kStartTimeoutMs);
        ASSERT_FALSE(number.isEmpty()) << tail(display->log()).toStdString();
        displayName = QLatin1Char(':') + number;
    }

    // The application as a user starts it, with a home, a keyring and a remote control of its own.
    // `quickBackend`: Qt Quick's scene graph backend; none: the default (OpenGL).
    void startApp(const QString& quickBackend = {}) {
        QProcessEnvironment environment = server().environment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        // No session bus: the sign-in stays in memory, and no keyring of the machine's user is touched.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-session-bus")));
        environment.insert(QStringLiteral("BACKEND_URL"), backendURL);
        environment.insert(QStringLiteral("CLERK_PUBLISHABLE_KEY"), publishableKey);
        environment.insert(QStringLiteral("TALVORANEX_ENV"), QStringLiteral("test"));
        environment.insert(QStringLiteral("TX_AUTOMATION_SOCKET"), dir.filePath(QStringLiteral("automation")));
        environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
        if (!quickBackend.isEmpty()) environment.insert(QStringLiteral("QT_QUICK_BACKEND"), quickBackend);
        environment.remove(QStringLiteral("SENTRY_DSN_MACOS"));
        if (displayName.isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("DISPLAY"), displayName);
        }
        app = std::make_unique<Child>(QStringLiteral(TX_APP_BINARY), QStringList{}, environment,
                                      dir.filePath(QStringLiteral("app.log")));
        ASSERT_TRUE(automation.connect(dir.filePath(QStringLiteral("automation")), *app)) << tail(app->log()).toStdString();
    }

    // A call application with a desktop entry, in the user's own application directory.
    QString installCallApp() {
        const QString root = home + QStringLiteral("/.local/share");
        const QString executable = CallApp(server(), root).executable();
        QFile entry(root + QStringLiteral("/applications/com.example.CallApp.desktop"));
        entry.open(QIODevice::WriteOnly);
        entry.write(
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Example Call\nExec=\"%1\" %U\n").arg(executable).toUtf8());
        return executable;
    }

    // What went wrong, with what the application showed and said.
    ::testing::AssertionResult failed(const QString& what) {
        return ::testing::AssertionFailure()
               << what.toStdString() << "\nshown: " << automation.send({QStringLiteral("names")}).toStdString()
               << "\napplication output:\n"
               << tail(app->log()).toStdString();
    }
    bool isShown(const QString& name) { return automation.send({QStringLiteral("find"), name}).startsWith(QLatin1String("ok")); }
    ::testing::AssertionResult shows(const QString& name, int timeoutMs = kStepTimeoutMs) {
        if (waitUntil([&] { return isShown(name); }, timeoutMs)) return ::testing::AssertionSuccess();
        return failed(name + QStringLiteral(" is not shown"));
    }
    QString property(const QString& name, const QString& property) {
        const QString answer = automation.send({QStringLiteral("property"), name, property});
        return answer.startsWith(QLatin1String("ok\t")) ? answer.mid(3) : QString();
    }
    ::testing::AssertionResult showsProperty(const QString& name, const QString& key, const QString& value,
                                             int timeoutMs = kStepTimeoutMs) {
        if (waitUntil([&] { return property(name, key) == value; }, timeoutMs)) return ::testing::AssertionSuccess();
        return failed(QStringLiteral("%1.%2 is \"%3\", not \"%4\"").arg(name, key, property(name, key), value));
    }
    ::testing::AssertionResult run(const QStringList& command) {
        const QString answer = automation.send(command);
        if (answer.startsWith(QLatin1String("ok"))) return ::testing::AssertionSuccess();
        return failed(command.join(QLatin1Char(' ')) + QStringLiteral(": ") + answer);
    }
    // A click on an enabled item, as soon as it is shown and its centre is
    // inside the window: a screen sliding in shows its items before that.
    ::testing::AssertionResult click(const QString& name) {
        if (auto shown = showsProperty(name, QStringLiteral("enabled"), QStringLiteral("true")); !shown) return shown;
        const QStringList command{QStringLiteral("click"), name};
        QString answer;
        if (waitUntil([&] { return (answer = automation.send(command)).startsWith(QLatin1String("ok")); }))
            return ::testing::AssertionSuccess();
        return failed(command.join(QLatin1Char(' ')) + QStringLiteral(": ") + answer);
    }
    // Ticks a check row: clicked again while it reads unticked. Clicks were
    // lost on the copy of the row in Home's start bar while the bar slid out
    // below the window's edge; the remote control now clicks only a copy on
    // screen, and the retry stays until runs show it is no longer needed.
    ::testing::AssertionResult tick(const QString& name) {
        if (waitUntil([&] { return property(name, QStringLiteral("ticked")) == QLatin1String("true") || !click(name); }))
            return showsProperty(name, QStringLiteral("ticked"), QStringLiteral("true"));
        return failed(name + QStringLiteral(" could not be ticked"));
    }
    // Starts the call from Home and waits for the call screen. The start
    // button is pressed again while Home still shows (see tick()).
    ::testing::AssertionResult startCall() {
        if (auto enabled = showsProperty(QStringLiteral("startButton"), QStringLiteral("enabled"), QStringLiteral("true"));
            !enabled)
            return enabled;
        if (waitUntil([&] {
                if (automation.send({QStringLiteral("find"), QStringLiteral("endCallButton")}).startsWith(QLatin1String("ok")))
                    return true;
                automation.send({QStringLiteral("click"), QStringLiteral("startButton")});
                return false;
            }))
            return ::testing::AssertionSuccess();
        return failed(QStringLiteral("the call screen never showed"));
    }
    ::testing::AssertionResult clickText(const QString& text) {
        if (waitUntil([&] { return automation.send({QStringLiteral("clickText"), text}).startsWith(QLatin1String("ok")); }))
            return ::testing::AssertionSuccess();
        return failed(QStringLiteral("nothing shown says ") + text);
    }
    // Opens a menu with a click on `row` and picks `text`, until `shown` shows
    // it in `property`. The remote control chooses a menu entry by its signal,
    // not by a click on a menu still laying itself out. A click on a loaded
    // two-core machine was once lost (no menu opened): the retry covers it,
    // and stays until runs show it is no longer needed.
    ::testing::AssertionResult choose(const QString& row, const QString& text, const QString& shown, const QString& key) {
        // Already chosen (the pre-flight remembers the call application): a
        // click on the text would hit the row itself, not the menu.
        if (auto present = shows(row); !present) return present;
        if (property(shown, key) == text) return ::testing::AssertionSuccess();
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (auto clicked = click(row); !clicked) return clicked;
            if (!clickText(text)) continue;
            if (waitUntil([&] { return property(shown, key) == text; }, 3000)) return ::testing::AssertionSuccess();
        }
        return failed(QStringLiteral("%1 does not show %2").arg(shown, text));
    }
    ::testing::AssertionResult type(const QString& name, const QString& text) {
        if (auto shown = shows(name); !shown) return shown;
        return run({QStringLiteral("type"), name, text});
    }
    // The window showing `name`, as build/screenshots/EndToEnd/<file>.png.
    void screenshot(const QString& name, const QString& file) {
        EXPECT_TRUE(run({QStringLiteral("grab"), name, screenshots + QLatin1Char('/') + file + QStringLiteral(".png")}));
    }

    QJsonObject journal() {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(backendURL + QStringLiteral("/_dev/journal")))));
        waitUntil([&] { return reply->isFinished(); });
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    QJsonObject onlyCall() {
        const QJsonArray calls = journal().value(QStringLiteral("calls")).toArray();
        return calls.size() == 1 ? calls.first().toObject() : QJsonObject();
    }
    static QJsonObject channel(const QJsonObject& call, const char* name) {
        return call.value(QStringLiteral("audio")).toObject().value(QLatin1StringView(name)).toObject();
    }

    QTemporaryDir dir;
    QString home;
    const QString screenshots = QStringLiteral(TX_SCREENSHOT_DIR);
    std::unique_ptr<Child> backend;
    QString backendURL;
    QString publishableKey;
    std::unique_ptr<Child> display;
    QString displayName;
    std::unique_ptr<Child> app;
    Automation automation;
};

// The user of the development backend has seen the welcome, passed the
// pre-flight check on this machine and picked a script before, as the
// application itself records them.
inline void rememberPassedPreFlight(const QString& home) {
    QSettings defaults(home + QStringLiteral("/.config/Talvoranex/Talvoranex.conf"), QSettings::IniFormat);
    UserDefaultsPreferencesStore store(defaults);
    const QString user = QStringLiteral("user_dev_rep");
    store.setWelcomeSeen(user);
    store.setLastSelectedScriptID(QUuid::fromString(QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b")));
    store.setPreFlightPass(
        {QStringLiteral("seat_dev_rep_1"), DeviceFingerprint::current(), QDateTime::currentDateTimeUtc().addSecs(-60)}, user);
}

}  // namespace tx::test::endtoend
