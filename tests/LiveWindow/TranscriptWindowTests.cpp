// The transcript column of the whole window over real calls: deltas from the
// development backend through the router and the hub into the drawn words.
#include "MainWindowFixture.h"

#include <QQuickItem>
#include <QWheelEvent>

#include <algorithm>

using namespace tx;
using namespace tx::test;

namespace {

// The turn rows on screen, top to bottom.
QList<QQuickItem*> turnRows(QQuickItem* list) {
    auto* content = list->property("contentItem").value<QQuickItem*>();
    QList<QQuickItem*> rows;
    for (QQuickItem* child : content->childItems())
        if (child->objectName().startsWith(QStringLiteral("turn-")) && child->isVisible()) rows.append(child);
    std::ranges::sort(rows, {}, [](QQuickItem* row) { return row->y(); });
    return rows;
}

void collectDrawn(QQuickItem* item, QStringList& words) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    const QString name = item->objectName();
    if (name == QStringLiteral("turnText")) {
        words += item->property("text").toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return;
    }
    // A word that has not finished its entrance is not drawn in full yet.
    if (name.startsWith(QStringLiteral("word-"))) {
        if (item->opacity() >= 1) words.append(item->property("text").toString());
        return;
    }
    QList<QQuickItem*> children = item->childItems();
    std::ranges::stable_sort(children, {}, [](QQuickItem* child) { return std::pair(child->y(), child->x()); });
    for (QQuickItem* child : children) collectDrawn(child, words);
}

// The words a row draws in full, in reading order.
QString drawnWords(QQuickItem* row) {
    QStringList words;
    for (QQuickItem* child : row->childItems())
        if (child->objectName() != QStringLiteral("turnHeader")) collectDrawn(child, words);
    return words.join(QLatin1Char(' '));
}

QStringList drawnTurns(QQuickItem* list) {
    QStringList turns;
    for (QQuickItem* row : turnRows(list)) turns.append(drawnWords(row));
    return turns;
}

// The final text of each turn of a scenario, in order of first words.
QStringList finalTexts(const QList<dev::ScenarioStep>& steps) {
    QStringList texts;
    QString openSpeaker;
    for (const dev::ScenarioStep& step : steps) {
        const QJsonObject message = step.message.value_or(QJsonObject());
        if (message.value(QStringLiteral("type")).toString() != QStringLiteral("transcript.delta")) continue;
        const QString speaker = message.value(QStringLiteral("speaker")).toString();
        if (speaker == openSpeaker && !texts.isEmpty()) {
            texts.last() = message.value(QStringLiteral("text")).toString();
        } else {
            texts.append(message.value(QStringLiteral("text")).toString());
        }
        openSpeaker = message.value(QStringLiteral("is_final")).toBool() ? QString() : speaker;
    }
    return texts;
}

// The invisible anchor after the last turn lies at the list's bottom edge.
bool anchorAtBottom(QQuickItem* list) {
    const auto* anchor = QmlViewWindow::findVisual(list, QStringLiteral("transcript-bottom-anchor"));
    auto* item = qobject_cast<const QQuickItem*>(anchor);
    return item && std::abs(list->mapFromItem(item, QPointF(0, item->height())).y() - list->height()) < 0.5;
}

// The anchor after the last turn is in view: at the list's bottom edge once
// the turns fill it.
bool transcriptEndInView(QQuickItem* list) {
    const auto* anchor = qobject_cast<const QQuickItem*>(QmlViewWindow::findVisual(list, QStringLiteral("transcript-bottom-anchor")));
    return anchor && list->mapFromItem(anchor, QPointF(0, anchor->height())).y() <= list->height() + 0.5
           && (anchorAtBottom(list) || list->property("contentHeight").toDouble() < list->height());
}

// Three notches of the wheel up over the item, as a mouse sends them.
void wheelUp(QQuickWindow& window, QQuickItem* item) {
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(at, window.mapToGlobal(at), {}, QPoint(0, 360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The list takes a wheel event that comes with no time for one it has seen.
    event.setTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
    QCoreApplication::sendEvent(&window, &event);
}

// How far apart two pictures of one size are, the second shifted by (dx, dy):
// the sum of the channel differences where they overlap.
qint64 apart(const QImage& a, const QImage& b, int dx, int dy) {
    qint64 sum = 0;
    for (int y = std::max(0, -dy); y < std::min(a.height(), b.height() - dy); ++y)
        for (int x = std::max(0, -dx); x < std::min(a.width(), b.width() - dx); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x + dx, y + dy);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum;
}

// A dozen short turns, then an open one; once the client asks for help, a
// delta closes that turn with a full stop only; once it asks to extend the
// call, one more turn begins.
QByteArray longCall() {
    QByteArray lines;
    for (int i = 0; i < 12; ++i) {
        lines += QStringLiteral(R"({"at_ms": %1, "message": {"type": "transcript.delta", "version": 1, "timestamp": "2026-12-16T10:00:00Z", "speaker": "%2", "text": "Line %3 of the call, long enough to wrap onto a second line in the column.", "is_final": true}})"
                                "\n")
                     .arg(20 * i)
                     .arg(i % 2 ? QStringLiteral("customer") : QStringLiteral("rep"))
                     .arg(i)
                     .toUtf8();
    }
    lines += R"({"at_ms": 400, "message": {"type": "transcript.delta", "version": 1, "timestamp": "2026-12-16T10:00:01Z", "speaker": "customer", "text": "We would need it by June", "is_final": false}})"
             "\n";
    lines += R"({"on_action": "help_request", "after_ms": 0, "message": {"type": "transcript.delta", "version": 1, "timestamp": "2026-12-16T10:00:03Z", "speaker": "customer", "text": "We would need it by June.", "is_final": true}})"
             "\n";
    lines += R"({"on_action": "extend_call", "after_ms": 0, "message": {"type": "transcript.delta", "version": 1, "timestamp": "2026-12-16T10:00:04Z", "speaker": "rep", "text": "June works.", "is_final": true}})"
             "\n";
    return lines;
}

}  // namespace

TEST_F(MainWindowTest, EveryTurnDrawsItsFinalTextAsTheV1CardsCallGoes) {
    // Slowed enough that the partial text has settled when the final one comes.
    const QList<dev::ScenarioStep> steps = shippedScenario(QStringLiteral("v1-cards"), 2);
    const QStringList expected = finalTexts(steps);
    ASSERT_EQ(expected, (QStringList{QStringLiteral("Thanks for making time today."),
                                     QStringLiteral("Sure, we are looking at options for the team.")}));
    auto& window = show({}, {1240, 780});
    ASSERT_TRUE(window.root);
    startCall(steps);
    auto* list = window.find(QStringLiteral("transcriptList"));
    const auto* transcript = screen->viewModels()->transcript();
    // The partial text is drawn first, with the caret after it.
    ASSERT_TRUE(waitFor([&] { return transcript->turns().size() == 2; }));
    ASSERT_TRUE(waitFor([&] {
        return drawnTurns(list) == QStringList{expected[0], QStringLiteral("Sure, we are looking at options")}
               && window.shown(QStringLiteral("caret"));
    })) << drawnTurns(list).join(u'|').toStdString();
    window.screenshot(QStringLiteral("transcript-partial"));

    ASSERT_TRUE(waitFor([&] { return transcript->turns().size() == 2 && transcript->turns().at(1).isFinal; }));
    ASSERT_TRUE(waitFor([&] { return drawnTurns(list) == expected; })) << drawnTurns(list).join(u'|').toStdString();
    EXPECT_FALSE(window.shown(QStringLiteral("caret")));
    window.screenshot(QStringLiteral("transcript-final"));
    QList<qreal> heights;
    for (QQuickItem* row : turnRows(list)) heights.append(row->height());
    // Settled turns are one text each, the same words.
    ASSERT_TRUE(waitFor([&] {
        const auto rows = turnRows(list);
        return std::ranges::all_of(rows, [](QQuickItem* row) { return row->findChild<QQuickItem*>(QStringLiteral("turnText")); });
    }));
    EXPECT_EQ(drawnTurns(list), expected);
    // The same lines at the same pitch: nothing below moves as a turn settles.
    for (qsizetype i = 0; i < heights.size(); ++i) EXPECT_NEAR(turnRows(list).at(i)->height(), heights[i], 0.01);
    window.screenshot(QStringLiteral("transcript-settled"));
}

TEST_F(MainWindowTest, ARepWhoScrolledUpStaysWhileATurnFinalises) {
    auto& window = show();
    ASSERT_TRUE(window.root);
    QString reason;
    auto steps = dev::parseScenario(longCall(), &reason);
    ASSERT_TRUE(steps) << reason.toStdString();
    startCall(*steps);
    auto* list = window.find(QStringLiteral("transcriptList"));
    const auto* transcript = screen->viewModels()->transcript();
    // Each new turn and word brought the list to its end.
    ASSERT_TRUE(waitFor([&] { return transcript->turns().size() == 13; }));
    ASSERT_TRUE(waitFor([&] { return anchorAtBottom(list); }));
    ASSERT_GT(list->property("contentHeight").toDouble(), list->height());

    // The rep scrolls up while the last turn is still open.
    ASSERT_EQ(transcript->turns().size(), 13);
    ASSERT_FALSE(transcript->turns().at(12).isFinal);
    wheelUp(window.window, list);
    ASSERT_TRUE(waitFor([&] { return !list->property("moving").toBool(); }));
    const double scrolledTo = list->property("contentY").toDouble();
    ASSERT_FALSE(anchorAtBottom(list));
    session->requestHelp();
    // The full stop closes the turn without a new word: the list stays.
    ASSERT_TRUE(waitFor([&] { return transcript->turns().at(12).isFinal; }));
    ASSERT_EQ(transcript->turns().size(), 13);
    QTest::qWait(100);
    EXPECT_EQ(list->property("contentY").toDouble(), scrolledTo);
    window.screenshot(QStringLiteral("transcript-scrolled-up"));

    // A new turn is new text: the list follows it again.
    session->setAutoEndWarning(CoachingSessionState::AutoEndWarning{CoachingSessionState::AutoEndWarning::Reason::Idle,
                                                                    QDateTime::currentDateTimeUtc().addSecs(60)});
    session->keepCallGoing();
    ASSERT_TRUE(waitFor([&] { return transcript->turns().size() == 14; }));
    ASSERT_TRUE(waitFor([&] { return anchorAtBottom(list); }));
}

TEST_F(MainWindowTest, TheListReachesItsEndWhenFramesComeLate) {
    auto& window = show();
    ASSERT_TRUE(window.root);
    startCall(QList<dev::ScenarioStep>{});
    auto* list = window.find(QStringLiteral("transcriptList"));
    auto* transcript = screen->viewModels()->transcript();
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        auto delta = withEnvelope<TranscriptDelta>("transcript.delta");
        delta.speaker = i % 2 ? QStringLiteral("customer") : QStringLiteral("rep");
        delta.text = QStringLiteral("Turn %1, long enough to wrap onto a second line in the column.").arg(i);
        delta.isFinal = true;
        transcript->applyTranscriptDelta(delta);
        // A frame drawn before the new turn, reported only now.
        QMetaObject::invokeMethod(&window.window, "frameSwapped", Qt::DirectConnection);
        const QString row = QStringLiteral("turn-") + transcript->turns().constLast().id.toString();
        ASSERT_TRUE(waitFor([&] { return QmlViewWindow::findVisual(list, row) && transcriptEndInView(list); }, 2000));
    }
    EXPECT_GT(list->property("contentHeight").toDouble(), list->height());
    window.screenshot(QStringLiteral("transcript-end-after-late-frames"));
}

// An open turn draws each word as an item of its own; once it has settled it
// is one text, and nothing moves: not along a line, not where the words wrap.
TEST_F(MainWindowTest, ASettlingTurnKeepsEveryWordWhereItWasDrawn) {
    auto& window = show({}, {1240, 780});
    ASSERT_TRUE(window.root);
    startCall(QList<dev::ScenarioStep>{});
    auto* transcript = screen->viewModels()->transcript();
    auto delta = withEnvelope<TranscriptDelta>("transcript.delta");
    delta.speaker = QStringLiteral("customer");
    delta.text = QStringLiteral("We looked at three vendors last quarter and none of them could handle the volume we expect "
                                "once the summer rollout reaches every regional team next year.");
    delta.isFinal = true;
    transcript->applyTranscriptDelta(delta);
    const TranscriptTurn turn = transcript->turns().constLast();
    auto* list = window.find(QStringLiteral("transcriptList"));
    // The header and the words have come in.
    ASSERT_TRUE(waitFor([&] {
        const auto rows = turnRows(list);
        return !rows.isEmpty() && rows.constLast()->findChild<QQuickItem*>(QStringLiteral("turnHeader"))->opacity() == 1
               && drawnWords(rows.constLast()) == delta.text;
    }));

    const auto drawnAt = [&](int msAfterLatest, const char* drawnAs) {
        window.root->setProperty("frozenNow", latestMoment(turn).addMSecs(msAfterLatest));
        QQuickItem* row = nullptr;
        EXPECT_TRUE(waitFor([&] {
            row = qobject_cast<QQuickItem*>(QmlViewWindow::findVisual(list, QStringLiteral("turn-") + turn.id.toString()));
            return row && row->findChild<QQuickItem*>(QString::fromLatin1(drawnAs));
        }));
        if (!row) return QImage();
        EXPECT_EQ(drawnWords(row), delta.text);
        QTest::qWait(20);
        const QRectF area = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        return window.window.grabWindow().copy(area.toAlignedRect());
    };
    const QImage words = drawnAt(249, "turnWords");
    window.screenshot(QStringLiteral("transcript-turn-as-words"));
    const QImage text = drawnAt(251, "turnText");
    window.screenshot(QStringLiteral("transcript-turn-settled"));

    // The pictures match best unshifted, and closely.
    ASSERT_EQ(words.size(), text.size());
    const qint64 inPlace = apart(words, text, 0, 0);
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (dx || dy) {
                EXPECT_LT(inPlace, apart(words, text, dx, dy)) << dx << "," << dy;
            }
        }
    }
    EXPECT_LT(inPlace, qint64(words.width()) * words.height() / 4) << "on average a quarter of a level a pixel";
}
