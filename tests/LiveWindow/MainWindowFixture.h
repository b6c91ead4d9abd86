#pragma once

#include "LiveWindowViewSupport.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QQmlComponent>
#include <QTest>

namespace tx::test {

// What the summary developer's view is handed, kept for the test to read.
inline constexpr auto kSummaryStandIn = R"(
import QtQuick
Rectangle {
    objectName: "summaryStandIn"
    property var session
    property var viewModels
    property var onStartAnotherCall
    property var onBackToMenu
    property var frozenNow
    property var pinnedAppearedAt
    property var initialProposed
    property var initiallyResolved
    property var analysisRequest
    color: "#F7F3EC"
    Text { anchors.centerIn: parent; text: "End-of-call summary"; font.pixelSize: 22 }
}
)";

// A fixed instant half a minute ahead: whatever arrives during the test has
// finished its entrance by then, so the pictures show it drawn in full.
inline QDateTime settledNow() { return QDateTime::currentDateTimeUtc().addSecs(30); }

// An event of `type` as the wire would bring it now, for a test to fill in.
template <typename T>
T withEnvelope(const char* type) {
    T record;
    record.type = QString::fromLatin1(type);
    record.version = 1;
    record.timestamp = QDateTime::currentDateTimeUtc();
    return record;
}

// A scenario written out in the test, one JSON line a step.
inline QList<dev::ScenarioStep> scenario(const char* jsonLines) {
    QString reason;
    auto steps = dev::parseScenario(QByteArray(jsonLines), &reason);
    EXPECT_TRUE(steps) << reason.toStdString();
    return steps.value_or(QList<dev::ScenarioStep>{});
}

// The whole live window (the root view over the screen's state) in a real
// window, over a controller that runs real calls against the development
// backend's live endpoint.
class MainWindowTest : public LiveCallTest {
public:
    void SetUp() override {
        LiveCallTest::SetUp();
        makeScreen();
    }
    void TearDown() override {
        view.reset();
        screen.reset();
        LiveCallTest::TearDown();
    }
    // A controller made with other seams, and the screen over it.
    void remakeController(CoachingSessionSeams seams) {
        view.reset();
        screen.reset();
        LiveCallTest::TearDown();
        makeController(backend.baseUrl(), std::move(seams), liveURL);
        makeScreen();
    }
    // The live stream's reconnect waits and window follow `reconnectClock`.
    void holdReconnects(double windowSeconds = 30.0) {
        reconnectWindowSeconds = windowSeconds;
        reconnectUptime = reconnectClock.uptimeClock();
        reconnectSleep = reconnectClock.sleepFunction();
        remakeController({});
    }
    // Lets the reconnect loop's next wait of `seconds` pass, once it waits.
    void passReconnectWait(double seconds) {
        ASSERT_TRUE(waitFor([&] { return reconnectClock.pendingSleepers() == 1; }));
        reconnectClock.advanceSeconds(seconds);
    }
    LiveView& show(QVariantMap extra = {}, QSize size = {1000, 640}) {
        extra.insert(QStringLiteral("contentState"), LiveView::model(screen.get()));
        view = std::make_unique<LiveView>(QStringLiteral("ContentView.qml"), extra, size);
        summary = std::make_unique<QQmlComponent>(&view->engine);
        summary->setData(kSummaryStandIn, QUrl(QStringLiteral("memory:/SummaryStandIn.qml")));
        view->root->setProperty("summaryComponent", QVariant::fromValue(summary.get()));
        return *view;
    }
    void startCall(const QString& shipped = {}, std::optional<QUuid> scriptID = std::nullopt) {
        startCall(shipped.isEmpty() ? QList<dev::ScenarioStep>{} : shippedScenario(shipped, 20), scriptID);
    }
    void startCall(QList<dev::ScenarioStep> steps, std::optional<QUuid> scriptID = std::nullopt) {
        endpoint->setScenario(std::move(steps));
        readyToStart(scriptID);
        start();
        ASSERT_TRUE(session->isActive()) << text(session->lastError()).toStdString();
    }
    // Ends the call and starts another from its summary, as the user does:
    // the hub is reset and the window is idle again.
    void finishCall() {
        endCall();
        ASSERT_TRUE(waitFor([&] { return view->find(QStringLiteral("summaryStandIn")) != nullptr; }));
        QJSValue startAnother = view->find(QStringLiteral("summaryStandIn"))->property("onStartAnotherCall").value<QJSValue>();
        ASSERT_TRUE(startAnother.isCallable());
        startAnother.call();
        ASSERT_TRUE(waitFor([&] { return !session->isActive() && !view->shown(QStringLiteral("summaryLayer")); }));
    }
    double opacityOf(const QString& name) const { return view->find(name)->opacity(); }
    // A real click in the middle of a visible item.
    void clickOn(const QString& name) const {
        QQuickItem* item = view->find(name);
        ASSERT_TRUE(item) << name.toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view->window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Key shortcuts go to the focused window only.
    void focusWindow() const {
        view->window.requestActivate();
        waitUntil([&] { return QGuiApplication::focusWindow() == &view->window; }, 2000);
    }

    ManualClock reconnectClock;
    std::optional<QUrl> liveURL;  // where the live stream connects, when not to the backend itself
    std::unique_ptr<ContentViewState> screen;
    std::unique_ptr<LiveView> view;
    std::unique_ptr<QQmlComponent> summary;
    int anotherCalls = 0;
    int exitsHome = 0;

private:
    void makeScreen() {
        root.reset();  // the window's own screen state follows the controller instead
        screen = std::make_unique<ContentViewState>(
            session.get(), [this] { ++anotherCalls; }, [this] { ++exitsHome; });
    }
};

}  // namespace tx::test
