// Every motion of the live window runs over its time rather than snapping:
// one table of changes, each with the properties that move and how long
// they take, sampled frame by frame in the real window.
#include "MainWindowFixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <functional>

using namespace tx;
using namespace tx::test;

namespace {

// The first item under `item` whose objectName starts with `prefix` and, if
// given, whose text is `text`.
QQuickItem* findItem(QQuickItem* item, const QString& prefix, const QString& text = {}) {
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName().startsWith(prefix) && (text.isEmpty() || child->property("text").toString() == text))
            return child;
        if (QQuickItem* found = findItem(child, prefix, text)) return found;
    }
    return nullptr;
}

struct Moving {
    const char* item;
    const char* text;  // for items that share a name prefix, or nullptr
    const char* property;
    int durationMs;
};

// A property held part-way through its motion by a frozen instant.
struct HeldMidMotion {
    const char* item;
    const char* property;
    double value;
    bool needsShaders;  // drawn only where shaders run
};

struct Change {
    const char* name;
    std::function<void(CoachingViewModels&, CoachingSessionState&)> trigger;
    QList<Moving> moving;
    QList<HeldMidMotion> held = {};
    const char* screenshot = nullptr;
};

struct Sample {
    qint64 atMs;
    double value;
};

double valueOf(QQuickItem* item, const char* property) {
    const QVariant value = item->property(property);
    return value.canConvert<double>() ? value.toDouble() : std::nan("");
}

}  // namespace

TEST_F(MainWindowTest, EveryMotionRunsOverItsTime) {
    auto& window = show({}, {1240, 780});
    ASSERT_TRUE(window.root);
    startCall();
    auto& hub = *screen->viewModels();

    const Change changes[] = {
        {"a card is committed",
         [](CoachingViewModels& models, CoachingSessionState&) {
             auto card = withEnvelope<CardUpdate>("card.update");
             card.intent = QStringLiteral("Qualify team size");
             card.phrase = QStringLiteral("How many people would use it?");
             card.strategy = QStringLiteral("Open question");
             card.status = QStringLiteral("on_track");
             card.keyFacts = QStringList{QStringLiteral("Evaluating options")};
             models.moveCard()->applyCardUpdate(card);
         },
         {{"intentHeader", nullptr, "opacity", 180},
          {"strategy", nullptr, "opacity", 180},
          {"keyFacts", nullptr, "opacity", 180},
          {"statusPill", nullptr, "opacity", 200}}},
        {"an objection fires",
         [](CoachingViewModels& models, CoachingSessionState&) {
             auto fire = withEnvelope<ObjectionFire>("objection.fire");
             fire.objectionId = QStringLiteral("obj-1");
             fire.tag = QStringLiteral("price");
             fire.quote = QStringLiteral("That sounds expensive.");
             fire.responseStrategy = QStringLiteral("Anchor on value before price.");
             models.objectionsSignals()->applyObjectionFire(fire);
         },
         {{"objectionCard", nullptr, "opacity", 400},
          {"listeningRow", nullptr, "opacity", 400},
          {"statusPill", nullptr, "opacity", 200}}},
        {"a metric value widens its cell",
         [](CoachingViewModels& models, CoachingSessionState&) {
             auto chip = withEnvelope<ChipUpdate>("chip.update");
             chip.chip = QStringLiteral("mood");
             chip.value = 0.9;
             chip.label = QStringLiteral("Very positive indeed");
             models.chips()->applyChipUpdate(chip);
         },
         {{"metric-1", nullptr, "x", 600}}},
        {"a turn begins",
         [](CoachingViewModels& models, CoachingSessionState&) {
             auto delta = withEnvelope<TranscriptDelta>("transcript.delta");
             delta.speaker = QStringLiteral("customer");
             delta.text = QStringLiteral("Budget is fixed");
             models.transcript()->applyTranscriptDelta(delta);
         },
         {{"turnHeader", nullptr, "opacity", 250}, {"turnHeader", nullptr, "y", 250}, {"word-", "Budget", "opacity", 170}}},
        {"banners come up",
         [](CoachingViewModels&, CoachingSessionState& session) {
             session.setCoachingErrorMessage(QStringLiteral("Coaching paused."));
             session.applyWSConnectionState(WSConnectionState::reconnecting(1));
         },
         {{"coachingErrorBanner", nullptr, "opacity", 200}, {"reconnectingBanner", nullptr, "opacity", 200}}},
        {"the banners clear",
         [](CoachingViewModels&, CoachingSessionState& session) {
             session.setCoachingErrorMessage(std::nullopt);
             session.applyWSConnectionState(WSConnectionState::connected());
         },
         {{"coachingErrorBanner", nullptr, "opacity", 200}, {"reconnectingBanner", nullptr, "opacity", 200}}},
        // Last: the frozen instant stops every motion after it.
        {"a word is held half-way in",
         [&window](CoachingViewModels& models, CoachingSessionState&) {
             auto delta = withEnvelope<TranscriptDelta>("transcript.delta");
             delta.speaker = QStringLiteral("rep");
             delta.text = QStringLiteral("Understood");
             models.transcript()->applyTranscriptDelta(delta);
             // Before the word is drawn: the window lays the new turn out on its next frame.
             const QDateTime appeared = models.transcript()->turns().constLast().words.constFirst().appearedAt;
             window.root->setProperty("frozenNow", appeared.addMSecs(85));
         },
         {},
         {{"word-", "opacity", 0.5, false}, {"wordBlur", "radius", 0.75, true}},
         "word-half-way-in"},
    };

    const bool timedByTheClock = QGuiApplication::platformName() == QLatin1String("offscreen");
    const bool shadersRun = window.window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        int longest = 0;
        for (const Moving& m : change.moving) longest = std::max(longest, m.durationMs);
        QList<QList<Sample>> samples(change.moving.size());
        QElapsedTimer clock;
        clock.start();
        change.trigger(hub, *session);
        // Every frame for three times the longest motion.
        while (clock.elapsed() < 3 * longest + 300) {
            QTest::qWait(4);
            for (qsizetype i = 0; i < change.moving.size(); ++i) {
                const Moving& m = change.moving[i];
                QQuickItem* item = findItem(window.root.get(), QString::fromLatin1(m.item),
                                            m.text ? QString::fromLatin1(m.text) : QString());
                if (item) samples[i].append({clock.elapsed(), valueOf(item, m.property)});
            }
        }
        for (qsizetype i = 0; i < change.moving.size(); ++i) {
            const Moving& m = change.moving[i];
            SCOPED_TRACE(std::string(m.item) + "." + m.property);
            ASSERT_FALSE(samples[i].isEmpty());
            const double end = samples[i].last().value;
            // It moved: the first frame after the change does not show the end yet.
            EXPECT_GT(std::abs(samples[i].first().value - end), 1e-3);
            // And it took its time: not over before most of its duration has
            // passed. Only where animations follow the clock: under Xvfb the
            // threaded render loop advances them a display frame per drawn
            // frame, and with no vertical sync it draws faster than 60 a second.
            if (timedByTheClock) {
                const auto arrived = std::ranges::find_if(samples[i], [&](const Sample& s) { return std::abs(s.value - end) < 1e-3; });
                EXPECT_GE(arrived->atMs, 0.8 * m.durationMs);
            }
        }
        for (const HeldMidMotion& h : change.held) {
            SCOPED_TRACE(std::string(h.item) + "." + h.property);
            if (h.needsShaders && !shadersRun) continue;
            QQuickItem* item = findItem(window.root.get(), QString::fromLatin1(h.item),
                                        h.needsShaders ? QString() : QStringLiteral("Understood"));
            ASSERT_TRUE(item);
            EXPECT_NEAR(valueOf(item, h.property), h.value, 0.01);
        }
        if (change.screenshot) window.screenshot(QString::fromLatin1(change.screenshot));
    }
    window.screenshot(QStringLiteral("motions-done"));
}
