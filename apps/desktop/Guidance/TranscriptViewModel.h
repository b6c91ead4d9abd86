#pragma once

#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "LiveStream/EventRouter.h"
#include "RecordListModel.h"
#include "TranscriptRecords.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace tx {

using TranscriptWordList = RecordList<TranscriptWord>;

// The turns for the views: one row per turn, updated in place. A row's
// "words" role is that turn's own word list, changed word by word, for as
// long as words can still enter; a settled final turn lets it go, in the
// record as well, and is drawn from "displayText". "latestAt" is its newest
// moment.
class TranscriptTurnList final : public RecordList<TranscriptTurn> {
public:
    explicit TranscriptTurnList(QObject* parent = nullptr) : RecordList<TranscriptTurn>(parent) {}

    // Both note the turn's word count and newest moment.
    void appendTurn(TranscriptTurn turn);
    void updateTurn(qsizetype row, TranscriptTurn turn);
    void clearTurns();
    // Drops the words of final turns last changed before `before`.
    void releaseSettledWords(const QDateTime& before);
    // Null once the turn has let its list go.
    TranscriptWordList* words(qsizetype row) const { return m_words.at(row).get(); }

protected:
    QHash<int, QByteArray> extraRoles() const override;
    QVariant extraData(qsizetype row, int role) const override;

private:
    std::vector<std::unique_ptr<TranscriptWordList>> m_words;
};

// The live transcript of a call: speaker turns whose words keep their
// identity while the backend re-sends the growing text.
class TranscriptViewModel : public QObject, public EventConsuming {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    Q_PROPERTY(tx::RecordListModel* turns READ turnList CONSTANT)
    Q_PROPERTY(bool isAutoFinalizing READ isAutoFinalizing NOTIFY isAutoFinalizingChanged)
    // The number of words of the last turn, -1 without a turn: the panel
    // follows the newest text when this or the number of turns changes.
    Q_PROPERTY(int lastTurnWordCount READ lastTurnWordCount NOTIFY lastTurnWordCountChanged)
public:
    explicit TranscriptViewModel(WallClock clock = systemWallClock(), double autoFinalizeThresholdSeconds = 4,
                                 double autoFinalizeIntervalSeconds = 1, SleepFunction sleep = systemSleep(),
                                 QObject* parent = nullptr);
    // Ends the sweep's wait at once instead of leaving it to find the model gone.
    ~TranscriptViewModel() override;

    const QList<TranscriptTurn>& turns() const { return m_turns.rows(); }
    TranscriptTurnList* turnList() { return &m_turns; }
    bool isAutoFinalizing() const { return m_autoFinalizeTask.has_value(); }
    int lastTurnWordCount() const { return turns().isEmpty() ? -1 : turns().constLast().wordCount; }

    void applyTranscriptDelta(const TranscriptDelta& delta);
    void resetForNewCall();
    QCoro::Task<> consume(WSInboundEvent event) override;

signals:
    void isAutoFinalizingChanged();
    void lastTurnWordCountChanged();

private:
    std::optional<qsizetype> lastActiveTurnIndex(TranscriptSpeaker speaker) const;
    std::optional<qsizetype> lastTurnIndex(TranscriptSpeaker speaker) const;
    void applyDeltaToActiveTurn(qsizetype index, const TranscriptDelta& delta, bool hasText, const QDateTime& now);
    void startAutoFinalizeTaskIfNeeded();
    void sweepStaleNonFinalTurns();
    void noteLastTurnWordCount();
    static QCoro::Task<> autoFinalizeLoop(QPointer<TranscriptViewModel> self, SleepFunction sleep,
                                          std::chrono::nanoseconds interval, CancelToken token);

    TranscriptTurnList m_turns;
    WallClock m_clock;
    Logger m_log{"transcript"};
    std::optional<CancelToken> m_autoFinalizeTask;
    double m_autoFinalizeThresholdSeconds;
    double m_autoFinalizeIntervalSeconds;
    SleepFunction m_sleep;
    int m_shownLastTurnWordCount = -1;
};

}  // namespace tx
