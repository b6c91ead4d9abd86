#include "LiveWindowViewSupport.h"

#include "Design/DesignTokens.h"
#include "Guidance/CoachingViewModels.h"
#include "LiveStream/InboundDecoding.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTest>

using namespace tx;
using namespace tx::test;

namespace {

// The status decides how the goal is drawn and counted. The value is given only for goals that
// have an answer to show.
QJsonObject goal(const char* key, const char* status, const char* value = "") {
    return {{QStringLiteral("key"), QLatin1String(key)},
            {QStringLiteral("status"), QLatin1String(status)},
            {QStringLiteral("value"), QLatin1String(value)}};
}

// A "guidance.update" as it comes off the wire.
QByteArray guidanceUpdate(const QJsonObject& direction, const QJsonArray& goals = {}) {
    // Status and stage are the same in each message; the tests vary the direction and the goals.
    // Without goals the message carries an empty array, not a missing key.
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("guidance.update")},
                                     {QStringLiteral("version"), 1},
                                     {QStringLiteral("timestamp"), QStringLiteral("2026-03-04T10:15:40Z")},
                                     {QStringLiteral("direction"), direction},
                                     {QStringLiteral("status"), QStringLiteral("on_track")},
                                     {QStringLiteral("goals"), goals},
                                     {QStringLiteral("stage"), QStringLiteral("discovery")}})
        .toJson(QJsonDocument::Compact);
}

// Without a target the key is left out of the object altogether, so the decoder is also tested on
// a message that lacks it.
QJsonObject direction(const char* kind, const char* detail, std::optional<const char*> target = std::nullopt) {
    QJsonObject object{{QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("detail"), QLatin1String(detail)}};
    if (target) object.insert(QStringLiteral("target"), QLatin1String(*target));
    return object;
}

// A property of what QML attached to an item (a tooltip, an accessible label).
QString attached(const QQuickItem* item, const char* type, const char* property) {
    // Qt Quick makes an attached object a child of its item, so it can be found by its C++ class
    // name. Those names are internal to Qt and may change with it. The two marker texts tell a
    // missing item from one without such an attachment.
    if (!item) return QStringLiteral("<missing>");
    for (const QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), type) == 0) return child->property(property).toString();
    return QStringLiteral("<none>");
}
// The label a screen reader gets for an item.
QString accessibleName(const QQuickItem* item) { return attached(item, "QQuickAccessibleAttached", "name"); }
QString toolTip(const QQuickItem* item) { return attached(item, "QQuickToolTipAttached", "text"); }

// Members are destroyed in reverse order, and this order relies on it: help is a value of the
// view's engine and goes before the view, and the view goes before the hub whose model it draws.
class GuidancePanelTest : public ::testing::Test {
public:
    void SetUp() override {
        // Set before any view exists, so that the first receipt drawn is recorded too.
        hub.guidance()->onReceiptRendered = [this](const QUuid& receipt, const QDateTime&) { reported.append(receipt); };
    }
    LiveView& show(QVariantMap extra = {}) {
        // Inserted last, so the fixture's model is used even if the extra properties hold one
        // under the same name.
        extra.insert(QStringLiteral("viewModel"), LiveView::model(hub.guidance()));
        view = std::make_unique<LiveView>(QStringLiteral("GuidancePanelView.qml"), extra, QSize(540, 640));
        view->window.setColor(TalvoranexColors::warmCanvas.toQColor());  // the coaching column's ground
        return *view;
    }
    void deliver(const QByteArray& message) {
        auto event = decodeInboundEvent(message);
        // A fatal assertion leaves only this helper. The test is marked as failed but carries on
        // after the call.
        ASSERT_TRUE(event) << message.toStdString();
        QCoro::waitFor(hub.consume(*event));
        // Lets queued updates in the panel run, so that most tests can check it right after a
        // delivery.
        QCoreApplication::processEvents();
    }
    // Hands the panel a stand-in for the window's help action that counts its calls.
    void offerHelp() {
        // The outer parentheses make the script an expression; without them the braces would be
        // read as a block. Objects are shared by reference in JavaScript, so calls made through
        // the panel's action show up in help.
        help = view->engine.evaluate(QStringLiteral("({ calls: 0, request() { this.calls += 1 } })"));
        const QJSValue action = view->engine.evaluate(QStringLiteral("(action => () => action.request())")).call({help});
        view->root->setProperty("onRequestHelp", QVariant::fromValue(action));
    }
    // Before offerHelp() the value is undefined, not an object, and the count is 0. Tests can thus
    // ask for it without having offered an action.
    int helpRequests() const { return help.isObject() ? help.property(QStringLiteral("calls")).toInt() : 0; }
    void pressHelpShortcut() {
        // Window shortcuts need the active window (an X server gives none by itself).
        view->window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view->window));
        QTest::keyClick(&view->window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }
    QQuickItem* goalRow(int row) const { return view->find(QStringLiteral("goalRow%1").arg(row)); }
    static QQuickItem* part(QQuickItem* row, const char* name) { return row->findChild<QQuickItem*>(QLatin1String(name)); }

    CoachingViewModels hub;
    std::unique_ptr<LiveView> view;
    QJSValue help;
    QList<QUuid> reported;
};

}  // namespace

TEST_F(GuidancePanelTest, TheDirectionShowsOnlyThePartsItHas) {
    auto& panel = show();
    ASSERT_TRUE(panel.root);
    EXPECT_TRUE(panel.shown(QStringLiteral("listening")));
    EXPECT_EQ(panel.text(QStringLiteral("listening")), QStringLiteral("Listening…"));
    EXPECT_FALSE(panel.shown(QStringLiteral("goalsCard")));
    panel.screenshot(QStringLiteral("guidance-listening"));

    // For each case: the direction sent, whether the detail and the aim inset should show, and the
    // text a screen reader should get. An inset is expected only where there is a target with text
    // in it.
    const struct {
        const char* name;
        QJsonObject direction;
        bool detail;
        bool inset;
        const char* spoken;
    } cases[] = {
        {"guidance-direction-no-target", direction("explore_pain", "Ask what success looks like in a year."), true, false,
         "Explore the pain. Ask what success looks like in a year."},
        {"guidance-direction-no-detail", direction("explore_pain", "", "budget_owner"), false, true, "Explore the pain"},
        {"guidance-direction-empty-target", direction("explore_pain", "Confirm the timeline.", ""), true, false,
         "Explore the pain. Confirm the timeline."},
        {"guidance-direction-full",
         direction("explore_pain", "Find out who signs off and what they need to see before the end of the quarter.",
                   "budget_owner"),
         true, true, "Explore the pain. Find out who signs off and what they need to see before the end of the quarter."},
    };
    // The cases share one panel, so each also checks that the parts of the one before are gone.
    // The second, for example, must hide the detail that the first one showed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deliver(guidanceUpdate(c.direction));
        EXPECT_FALSE(panel.shown(QStringLiteral("listening")));
        EXPECT_TRUE(panel.shown(QStringLiteral("directionLabel")));
        EXPECT_EQ(panel.shown(QStringLiteral("directionDetail")), c.detail);
        EXPECT_EQ(panel.shown(QStringLiteral("aimInset")), c.inset);
        // The spoken text joins label and detail with a full stop and leaves out the target, which
        // the inset announces itself.
        EXPECT_EQ(accessibleName(panel.find(QStringLiteral("directionBlock"))), QString::fromUtf8(c.spoken));
        if (c.inset) {
            // No rubric is loaded here, so the name is made from the key: "budget_owner" becomes
            // "Budget owner".
            EXPECT_EQ(accessibleName(panel.find(QStringLiteral("aimInset"))), QStringLiteral("Aimed at: Budget owner"));
        }
        panel.screenshot(QLatin1String(c.name));
    }
}

TEST_F(GuidancePanelTest, DemotionMutesTheDetailAndNothingElse) {
    auto& panel = show();
    ASSERT_TRUE(panel.root);
    deliver(guidanceUpdate(direction("explore_pain", "Ask what success looks like.", "success_criteria"),
                           {goal("success_criteria", "open")}));
    auto* detail = panel.find(QStringLiteral("directionDetail"));
    auto* target = panel.find(QStringLiteral("aimTarget"));
    // Both colours are read before the demotion. The target already uses the secondary ink, so its
    // colour is the one the detail should change to.
    const QColor ink = detail->property("color").value<QColor>();
    const QColor targetInk = target->property("color").value<QColor>();

    panel.root->setProperty("isDemoted", true);
    ASSERT_TRUE(waitUntil([&] { return detail->property("color").value<QColor>() == targetInk; }, 5000))
        << "the detail takes the secondary ink";
    // Without this the wait above would prove nothing, since two equal colours would satisfy it at
    // once.
    EXPECT_NE(ink, targetInk);
    EXPECT_EQ(target->property("color").value<QColor>(), targetInk);
    EXPECT_TRUE(panel.shown(QStringLiteral("aimInset")));
    EXPECT_TRUE(panel.shown(QStringLiteral("goalsCard")));
    panel.screenshot(QStringLiteral("guidance-demoted"));

    panel.root->setProperty("isDemoted", false);
    EXPECT_TRUE(waitUntil([&] { return detail->property("color").value<QColor>() == ink; }, 5000));
}

TEST_F(GuidancePanelTest, GoalsAreCountedTickedAndReadAloud) {
    auto& panel = show();
    ASSERT_TRUE(panel.root);
    // No goals: no card, so never a count of nothing.
    deliver(guidanceUpdate(direction("explore_pain", "Ask about the team.")));
    EXPECT_FALSE(panel.shown(QStringLiteral("goalsCard")));

    // The rubric supplies the labels for the goal keys, so "decision_process" is shown and spoken
    // with the long text given here.
    hub.guidance()->loadRubric(
        {{QStringLiteral("budget"), QStringLiteral("Budget")},
         {QStringLiteral("timeline"), QStringLiteral("Timeline")},
         {QStringLiteral("decision_process"),
          QStringLiteral("Decision process, sign-off chain, procurement steps and everyone who has a say in it")}});
    deliver(
        guidanceUpdate(direction("explore_pain", "Ask about the team."),
                       {goal("budget", "answered", "50k"), goal("timeline", "unavailable"), goal("decision_process", "open")}));
    ASSERT_TRUE(panel.shown(QStringLiteral("goalsCard")));
    // Only the answered goal counts as covered. "unavailable" and "open" both leave the count
    // alone, hence 1 of 3.
    EXPECT_EQ(panel.text(QStringLiteral("goalsCount")), QStringLiteral("1/3"));
    const struct {
        bool covered;
        bool hairline;
        bool value;
        const char* spoken;
    } rows[] = {
        {true, true, true, "Budget: Answered, 50k"},
        {false, true, false, "Timeline: Not available"},
        {false, false, false, "Decision process, sign-off chain, procurement steps and everyone who has a say in it: Open"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QQuickItem* row = goalRow(i);
        ASSERT_TRUE(row);
        EXPECT_EQ(part(row, "tick")->property("isCovered").toBool(), rows[i].covered);
        EXPECT_EQ(part(row, "hairline")->isVisible(), rows[i].hairline);
        EXPECT_EQ(part(row, "goalValue")->isVisible(), rows[i].value);
        EXPECT_EQ(accessibleName(row), QString::fromUtf8(rows[i].spoken));
    }
    // The answered goal is muted; "unavailable" is drawn like "open".
    EXPECT_EQ(part(goalRow(1), "goalLabel")->property("color"), part(goalRow(2), "goalLabel")->property("color"));
    EXPECT_NE(part(goalRow(0), "goalLabel")->property("color"), part(goalRow(1), "goalLabel")->property("color"));
    // A long label stays on one line, cut at its end; short ones and the value show whole.
    // A window on a real display lays the rows out at its next frame.
    ASSERT_TRUE(waitUntil([&] { return part(goalRow(0), "goalLabel")->width() > 0; }, 5000));
    EXPECT_EQ(part(goalRow(2), "goalLabel")->property("lineCount").toInt(), 1);
    EXPECT_TRUE(waitUntil([&] { return part(goalRow(2), "goalLabel")->property("truncated").toBool(); }, 5000));
    EXPECT_FALSE(part(goalRow(0), "goalLabel")->property("truncated").toBool());
    EXPECT_FALSE(part(goalRow(0), "goalValue")->property("truncated").toBool());
    // The value has to start to the right of where the label ends, so the two never overlap.
    EXPECT_GT(part(goalRow(0), "goalValue")->x(), part(goalRow(0), "goalLabel")->x() + part(goalRow(0), "goalLabel")->width());
    panel.screenshot(QStringLiteral("guidance-goals"));

    // Goals sharing a key each keep their row.
    deliver(
        guidanceUpdate(direction("explore_pain", "Ask about the team."), {goal("budget", "open"), goal("budget", "answered")}));
    // Both goals have the key "budget" and one is answered, so the count is 1 of 2. Merging them
    // by key would give a single row and a different count.
    EXPECT_EQ(panel.text(QStringLiteral("goalsCount")), QStringLiteral("1/2"));
    ASSERT_TRUE(goalRow(1));
    EXPECT_FALSE(goalRow(2));
    EXPECT_FALSE(part(goalRow(1), "hairline")->isVisible());

    // An update without goals takes the card away.
    deliver(guidanceUpdate(direction("explore_pain", "Ask about the team.")));
    EXPECT_FALSE(panel.shown(QStringLiteral("goalsCard")));
}

TEST_F(GuidancePanelTest, GermanSwitchesEveryTextButNotTheShortcut) {
    // The language is set before the panel is loaded, so this covers starting in German, not only
    // switching to it.
    hub.guidance()->setLanguage(GuidanceLanguage::De);
    auto& panel = show({{QStringLiteral("helpUnavailable"), true}});
    ASSERT_TRUE(panel.root);
    offerHelp();
    EXPECT_EQ(panel.text(QStringLiteral("listening")), QStringLiteral("Hört zu…"));
    hub.guidance()->loadRubric({{QStringLiteral("budget"), QStringLiteral("Budget")}});
    deliver(guidanceUpdate(direction("explore_pain", "Frag nach dem Budget.", "budget"), {goal("budget", "answered", "50k")}));
    EXPECT_EQ(panel.find(QStringLiteral("goalsEyebrow"))->property("text").toString(), QStringLiteral("Was noch fehlt"));
    EXPECT_EQ(accessibleName(panel.find(QStringLiteral("aimInset"))), QStringLiteral("Ziel: Budget"));
    EXPECT_EQ(accessibleName(goalRow(0)), QStringLiteral("Budget: Beantwortet, 50k"));
    auto* button = panel.find(QStringLiteral("request-help"));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Hilfe anfordern"));
    // The key names stay as "Ctrl+Shift+H" inside the German text instead of becoming "Strg".
    EXPECT_EQ(toolTip(button), QStringLiteral("Hilfe anfordern (Ctrl+Shift+H)"));
    EXPECT_TRUE(panel.shown(QStringLiteral("help-unavailable")));
    EXPECT_EQ(accessibleName(panel.find(QStringLiteral("help-unavailable"))), QStringLiteral("Keine Antwort — erneut versuchen"));
    pressHelpShortcut();
    // The shortcut works although help is marked as unavailable, because asking again is just what
    // that line invites.
    EXPECT_EQ(helpRequests(), 1);
    panel.screenshot(QStringLiteral("guidance-german"));
}

TEST_F(GuidancePanelTest, HelpIsAskedOnlyWhileTheButtonIsOfferedAndIdle) {
    auto& panel = show();
    ASSERT_TRUE(panel.root);
    // No action given: no help row and the shortcut does nothing.
    EXPECT_FALSE(panel.shown(QStringLiteral("request-help")));
    // Pressed without any action set, to show that the shortcut is tied to the button being
    // offered.
    pressHelpShortcut();
    EXPECT_EQ(helpRequests(), 0);

    offerHelp();
    ASSERT_TRUE(panel.shown(QStringLiteral("request-help")));
    EXPECT_TRUE(panel.click(QStringLiteral("request-help")));
    pressHelpShortcut();
    // One request from the click and one from the shortcut.
    EXPECT_EQ(helpRequests(), 2);

    // Pending: "Finding a line…" with the hourglass, deaf to clicks and the shortcut.
    panel.root->setProperty("helpPending", true);
    auto* button = panel.find(QStringLiteral("request-help"));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Finding a line…"));
    EXPECT_EQ(panel.find<QObject>(QStringLiteral("helpSymbol"))->property("symbol").toString(), QStringLiteral("hourglass"));
    // The tooltip keeps its usual wording while the button text changes.
    EXPECT_EQ(toolTip(button), QStringLiteral("Ask for help (Ctrl+Shift+H)"));
    EXPECT_FALSE(panel.click(QStringLiteral("request-help")));
    pressHelpShortcut();
    EXPECT_EQ(helpRequests(), 2);
    panel.screenshot(QStringLiteral("guidance-help-pending"));

    // Withdrawn while unavailable: the line stays, the row goes.
    panel.root->setProperty("helpPending", false);
    panel.root->setProperty("helpUnavailable", true);
    // An invalid QVariant clears the action. The unavailable line does not depend on the action,
    // so it has to remain.
    panel.root->setProperty("onRequestHelp", QVariant());
    EXPECT_FALSE(panel.shown(QStringLiteral("request-help")));
    EXPECT_TRUE(panel.shown(QStringLiteral("help-unavailable")));
    pressHelpShortcut();
    EXPECT_EQ(helpRequests(), 2);
    panel.screenshot(QStringLiteral("guidance-help-unavailable"));
}

TEST_F(GuidancePanelTest, EachUpdateIsReportedOnceWhileOnScreen) {
    auto& panel = show();
    ASSERT_TRUE(panel.root);
    EXPECT_TRUE(reported.isEmpty()) << "no receipt, no report";

    deliver(guidanceUpdate(direction("explore_pain", "Ask about the team.")));
    ASSERT_EQ(reported.size(), 1);
    // The receipt is compared with the model's current one, so a late report of an older update
    // would fail here.
    EXPECT_EQ(reported.last(), hub.guidance()->receiptID());

    // Redraws of the same receipt report nothing more.
    hub.guidance()->setLanguage(GuidanceLanguage::De);
    // Demotion and language both make the panel redraw, yet the receipt is unchanged and the list
    // must not grow.
    panel.root->setProperty("isDemoted", true);
    QCoreApplication::processEvents();
    EXPECT_EQ(reported.size(), 1);

    deliver(guidanceUpdate(direction("build_value", "Sum up what you heard.")));
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.last(), hub.guidance()->receiptID());

    // Off screen nothing is drawn, so nothing is reported; back on screen the current receipt is.
    panel.root->setVisible(false);
    deliver(guidanceUpdate(direction("explore_pain", "Ask about the budget.")));
    EXPECT_EQ(reported.size(), 2);
    panel.root->setVisible(true);
    // Becoming visible is enough to trigger the report; no new message is delivered and no events
    // are processed in between.
    ASSERT_EQ(reported.size(), 3);
    EXPECT_EQ(reported.last(), hub.guidance()->receiptID());

    // The reset drops the receipt, so the panel goes back to listening and the number of reports
    // stays at three.
    hub.resetAllForNewCall();
    QCoreApplication::processEvents();
    EXPECT_EQ(reported.size(), 3);
    EXPECT_TRUE(panel.shown(QStringLiteral("listening")));
}
