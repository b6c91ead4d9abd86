/*
 * Builds small QML objects from inline source, binds them to the view models, changes the models
 * from C++ and reads the bound values back through QObject::property(). A value that comes back
 * current shows that the change reached the QML engine. The component is compiled, checked for
 * readiness and created with its model as an initial property before anything is applied. The last
 * test needs no engine: it walks the meta-objects of the exposed types and checks that their
 * properties can be bound at all.
 */
#include "Guidance/CoachingViewModels.h"
#include "Guidance/HelpRequestViewModel.h"

#include "GuidanceTestSupport.h"

#include <gtest/gtest.h>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

using namespace tx;

namespace {

CardUpdate cardWithKeyFact(QString phrase) {
    CardUpdate update;
    update.type = QStringLiteral("card.update");
    update.phrase = phrase;
    update.keyFacts = QStringList{"Evaluating options"};
    return update;
}

TranscriptDelta partialRepDelta(QString text) {
    return TranscriptDelta{
        .type = "transcript.delta", .version = 1, .timestamp = {}, .speaker = "rep", .text = text, .isFinal = false};
}

}  // namespace

// Follows one hub from its empty state through a card event, a reset, a guidance update and a
// change of language. The view is created once, so later values can come only from bindings that
// ran again.
TEST(GuidanceQml, BindingsFollowTheHubsModels) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Talvoranex.Guidance
        QtObject {
            required property CoachingViewModels hub
            readonly property bool cardEngine: hub.engineMode === Coaching.EngineSessionMode.V1
            readonly property var phrase: hub.moveCard.displayPhrase
            readonly property int facts: hub.moveCard.displayKeyFacts ? hub.moveCard.displayKeyFacts.length : 0
            readonly property int turns: hub.transcript.turns.count
            readonly property string mood: hub.chips.chips["mood"].label
            readonly property string direction: hub.guidance.directionLabel ?? ""
            readonly property string status: GuidanceCopy.statusLabel(hub.guidance.status ?? "", hub.guidance.language)
        }
    )",
                      QUrl(QStringLiteral("qrc:/binding-test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    auto hub = CoachingViewModels::create();
    // hub is a required property, so creation fails unless it is supplied here. The view is
    // declared after the hub and destroyed before it, which keeps the bindings from outliving
    // their source.
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{"hub", QVariant::fromValue(hub.get())}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_FALSE(view->property("cardEngine").toBool());
    // Passes for an invalid variant as well as for a valid one holding null, since QML may hand
    // back either for a phrase that does not exist yet.
    EXPECT_FALSE(view->property("phrase").isValid() && !view->property("phrase").isNull());
    EXPECT_EQ(view->property("mood").toString(), "Neutral");

    // waitFor runs the event loop until the coroutine ends, so the card is applied before the
    // bound values are read.
    QCoro::waitFor(hub->consume(cardWithKeyFact(QStringLiteral("How many people?"))));
    QCoro::waitFor(hub->consume(partialRepDelta(QStringLiteral("we should"))));
    EXPECT_TRUE(view->property("cardEngine").toBool());
    EXPECT_EQ(view->property("phrase").toString(), "How many people?");
    EXPECT_EQ(view->property("facts").toInt(), 1);
    EXPECT_EQ(view->property("turns").toInt(), 1);

    hub->resetAllForNewCall();
    // The direction carries a code and no text of its own, so "Explore the pain" has to be looked
    // up from explore_pain in the current language.
    hub->guidance()->applyGuidanceUpdate(GuidanceUpdate{.type = "guidance.update",
                                                        .version = 1,
                                                        .timestamp = {},
                                                        .direction = {"explore_pain", {}, ""},
                                                        .status = "on_track",
                                                        .goals = {},
                                                        .stage = "discovery"},
                                         QDateTime::currentDateTimeUtc(), QUuid::createUuid());
    EXPECT_EQ(view->property("direction").toString(), "Explore the pain");
    // No new update is sent: the stored direction and status are worded again from their codes.
    hub->guidance()->setLanguage(GuidanceLanguage::De);
    EXPECT_EQ(view->property("direction").toString(), "Schmerzpunkt vertiefen");
    EXPECT_EQ(view->property("status").toString(), "Auf Kurs");
    EXPECT_EQ(view->property("turns").toInt(), 0);
}

// Covers values the models work out from other state, such as counts and completeness. They must
// be announced when an input changes, or the view would keep a stale number.
TEST(GuidanceQml, DerivedValuesFollowTheirInputs) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Talvoranex.Guidance
        QtObject {
            required property CoachingViewModels hub
            readonly property bool cardEmpty: hub.moveCard.isEmpty
            readonly property int checked: hub.discovery.checkedCount
            readonly property bool complete: hub.discovery.isComplete
            readonly property int answered: hub.guidance.answeredCount
            readonly property var target: hub.guidance.directionTarget
        }
    )",
                      QUrl(QStringLiteral("qrc:/derived-test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    auto hub = CoachingViewModels::create();
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{"hub", QVariant::fromValue(hub.get())}}));
    ASSERT_TRUE(view);

    hub->moveCard()->applyCardPhrasePreview(CardPhrasePreview{.type = "card.phrase_preview", .phrase = "p"});
    EXPECT_FALSE(view->property("cardEmpty").toBool());
    // With one rubric item, the tick for r1 gives 1 of 1, so the count and the completeness change
    // together.
    hub->discovery()->loadRubric({{"r1", "Budget"}});
    hub->discovery()->applyDiscoveryTick(DiscoveryTick{.type = "discovery.tick", .itemId = "r1"});
    EXPECT_EQ(view->property("checked").toInt(), 1);
    EXPECT_TRUE(view->property("complete").toBool());

    GuidanceUpdate update{.type = "guidance.update",
                          .direction = {"explore_pain", QStringLiteral("budget"), ""},
                          .goals = {{"budget", "answered", "50k", std::nullopt}}};
    hub->guidance()->applyGuidanceUpdate(update, QDateTime::currentDateTimeUtc(), QUuid::createUuid());
    EXPECT_EQ(view->property("answered").toInt(), 1);
    EXPECT_EQ(view->property("target").toString(), "Budget");
    // Loading the rubric afterwards relabels the target already on show, from "Budget" to "Budget
    // owner", without another update.
    hub->guidance()->loadRubric({{"budget", "Budget owner"}});
    EXPECT_EQ(view->property("target").toString(), "Budget owner");

    hub->resetAllForNewCall();
    EXPECT_TRUE(view->property("cardEmpty").toBool());
    EXPECT_EQ(view->property("checked").toInt(), 0);
    EXPECT_FALSE(view->property("complete").toBool());
    EXPECT_EQ(view->property("answered").toInt(), 0);
}

TEST(GuidanceQml, TheTranscriptListReportsOneRowPerDeltaAndItsWordsWordByWord) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Instantiator makes one object for each model row and fills the delegate's required
    // properties from the roles of the same name, so a renamed or missing role breaks the test.
    component.setData(R"(
        import QtQml
        import QtQml.Models
        import Talvoranex.Guidance
        Instantiator {
            required property TranscriptViewModel transcript
            model: transcript.turns
            delegate: QtObject {
                required property var words
                required property string rawText
                readonly property int wordCount: words.count
            }
        }
    )",
                      QUrl(QStringLiteral("qrc:/transcript-test.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    TranscriptViewModel transcript;
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{"transcript", QVariant::fromValue(&transcript)}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    // The second text extends the first while the turn is open: the row count stays 1 and its
    // words grow from 2 to 3.
    transcript.applyTranscriptDelta(partialRepDelta(QStringLiteral("we should")));
    transcript.applyTranscriptDelta(partialRepDelta(QStringLiteral("we should meet")));
    ASSERT_EQ(view->property("count").toInt(), 1);
    QObject* row = nullptr;
    QMetaObject::invokeMethod(view.get(), "objectAt", Q_RETURN_ARG(QObject*, row), Q_ARG(int, 0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("rawText").toString(), "we should meet");
    EXPECT_EQ(row->property("wordCount").toInt(), 3);
}

// A binding to a property with neither a notify signal nor CONSTANT would not learn of a change.
// Gadget types cannot have signals, so their properties can pass only as constants.
TEST(GuidanceQml, EveryPropertyNotifiesOrIsConstant) {
    // The list is kept by hand: a new type exposed to QML is checked only once it is added here.
    const QMetaObject* types[] = {
        &CoachingViewModels::staticMetaObject,
        &ChipsViewModel::staticMetaObject,
        &TranscriptViewModel::staticMetaObject,
        &MoveCardViewModel::staticMetaObject,
        &PhaseBreadcrumbViewModel::staticMetaObject,
        &ObjectionsSignalsViewModel::staticMetaObject,
        &DiscoveryViewModel::staticMetaObject,
        &EndOfCallSummaryViewModel::staticMetaObject,
        &GuidanceViewModel::staticMetaObject,
        &InterventionViewModel::staticMetaObject,
        &HelpRequestViewModel::staticMetaObject,
        &RecordListModel::staticMetaObject,
        &TranscriptWord::staticMetaObject,
        &TranscriptTurn::staticMetaObject,
        &ChipDisplay::staticMetaObject,
        &MoveCardContent::staticMetaObject,
        &PhaseBreadcrumbItem::staticMetaObject,
        &SignalChip::staticMetaObject,
        &CandidateChip::staticMetaObject,
        &ObjectionsSignalsCard::staticMetaObject,
        &DiscoveryItem::staticMetaObject,
        &GuidanceGoalItem::staticMetaObject,
        &ActiveIntervention::staticMetaObject,
        &ObjectionEntry::staticMetaObject,
        &SignalEntry::staticMetaObject,
        &ChipSummary::staticMetaObject,
    };
    for (const QMetaObject* type : types) {
        for (int i = 0; i < type->propertyCount(); ++i) {
            const QMetaProperty property = type->property(i);
            EXPECT_TRUE(property.hasNotifySignal() || property.isConstant()) << type->className() << "::" << property.name();
        }
    }
}
