/*
 * Builds the live transcript from deltas that each carry the text of a speaker's turn so far. A
 * speaker's latest turn is open until it is final: a delta updates the open turn or, without one,
 * appends a new turn. The first delta that changes the list also starts a detached loop, which
 * closes turns that have gone quiet and frees the word lists of old final ones. TranscriptTurnList
 * keeps one word list per row beside the turn records, and the two must stay in step.
 */
#include "TranscriptViewModel.h"

#include "Core/SerialExecutor.h"

namespace tx {
namespace {

// Spaces and tabs only: a line break alone still counts as text.
bool hasTextBeyondBlanks(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return true;
    return false;
}

QList<TranscriptWord> newWords(const QString& text, const QDateTime& now) { return replaceTranscriptWords({}, text, now); }

// Has to run while the words are still in the turn: the count and latest moment are what remains
// once they are released.
TranscriptTurn& noteTurnWords(TranscriptTurn& turn) {
    turn.wordCount = int(turn.words.size());
    turn.latestAt = latestMoment(turn);
    return turn;
}

}  // namespace

void TranscriptTurnList::appendTurn(TranscriptTurn turn) {
    auto words = std::make_unique<TranscriptWordList>(this);
    words->assign(turn.words);
    // The word list goes in before the row, because views may read the "words" role as soon as
    // append() signals the insertion.
    m_words.push_back(std::move(words));
    append(std::move(noteTurnWords(turn)));
}

void TranscriptTurnList::updateTurn(qsizetype row, TranscriptTurn turn) {
    auto& words = m_words.at(row);
    if (!words) words = std::make_unique<TranscriptWordList>(this);
    words->assign(turn.words);
    replace(row, std::move(noteTurnWords(turn)));
}

void TranscriptTurnList::clearTurns() {
    // Rows leave first, so each row still has its word list while views handle the removal.
    clear();
    m_words.clear();
}

void TranscriptTurnList::releaseSettledWords(const QDateTime& before) {
    for (qsizetype row = 0; row < size(); ++row) {
        const TranscriptTurn& turn = at(row);
        // Skips rows already released, open turns and turns changed too recently. A turn changed
        // exactly at `before` stays for a later pass.
        if (!m_words[row] || !turn.isFinal || turn.lastUpdatedAt >= before) continue;
        // A view may still hold the list until it has read the change.
        m_words[row].release()->deleteLater();
        TranscriptTurn settled = turn;
        settled.words = {};
        // Uses replace() and not updateTurn(), which would create a new word list and set the
        // noted word count to 0.
        replace(row, std::move(settled));
    }
}

QHash<int, QByteArray> TranscriptTurnList::extraRoles() const {
    const int first = firstExtraRole();
    return {{first, QByteArrayLiteral("words")},
            {first + 1, QByteArrayLiteral("displayText")},
            {first + 2, QByteArrayLiteral("latestAt")}};
}

QVariant TranscriptTurnList::extraData(qsizetype row, int role) const {
    const TranscriptTurn& turn = at(row);
    switch (role - firstExtraRole()) {
    case 0:
        // A released list reads as a null object, the sign for a view to draw "displayText"
        // instead.
        return QVariant::fromValue(static_cast<QObject*>(m_words.at(row).get()));
    case 1:
        // Runs of white space come out as one space, so line breaks in the raw text do not show.
        return tokenizeTranscript(turn.rawText).join(QLatin1Char(' '));
    case 2:
        return turn.latestAt;
    default:
        return {};
    }
}

TranscriptViewModel::TranscriptViewModel(WallClock clock, double autoFinalizeThresholdSeconds, double autoFinalizeIntervalSeconds,
                                         SleepFunction sleep, QObject* parent)
    : QObject(parent),
      m_clock(std::move(clock)),
      m_autoFinalizeThresholdSeconds(autoFinalizeThresholdSeconds),
      m_autoFinalizeIntervalSeconds(autoFinalizeIntervalSeconds),
      m_sleep(std::move(sleep)) {}

void TranscriptViewModel::applyTranscriptDelta(const TranscriptDelta& delta) {
    const std::optional<TranscriptSpeaker> speaker = transcriptSpeakerFromWire(delta.speaker);
    if (!speaker) {
        m_log.error(QStringLiteral("Dropping transcript.delta with unknown speaker=%1").arg(delta.speaker));
        return;
    }
    const bool hasText = hasTextBeyondBlanks(delta.text);
    // A blank partial delta carries nothing. A blank final one goes on, since it may still close
    // an open turn.
    if (!hasText && !delta.isFinal) return;
    const QDateTime now = m_clock();
    const std::optional<qsizetype> open = lastActiveTurnIndex(*speaker);
    if (!hasText && !open) return;

    if (const std::optional<qsizetype> latest = lastTurnIndex(*speaker)) {
        const TranscriptTurn& turn = turns().at(*latest);
        // Drops a repeat of the speaker's latest turn within a second. Without this, a final
        // "Hello" sent again after 400 ms would open a second turn, as the first is no longer
        // open; after 1000 ms it does count as a new turn.
        if (turn.rawText == delta.text && turn.isFinal == delta.isFinal && turn.lastUpdatedAt.msecsTo(now) < 1000) return;
    }

    if (open) {
        applyDeltaToActiveTurn(*open, delta, hasText, now);
    } else {
        m_turns.appendTurn(
            TranscriptTurn{QUuid::createUuid(), *speaker, newWords(delta.text, now), delta.text, delta.isFinal, now, now});
    }
    noteLastTurnWordCount();
    startAutoFinalizeTaskIfNeeded();
}

void TranscriptViewModel::applyDeltaToActiveTurn(qsizetype index, const TranscriptDelta& delta, bool hasText,
                                                 const QDateTime& now) {
    TranscriptTurn turn = turns().at(index);
    if (hasText) {
        turn.words = replaceTranscriptWords(turn.words, delta.text, now);
        turn.rawText = delta.text;
        turn.isFinal = delta.isFinal;
    } else {
        // A blank final delta only closes the turn; its words and text stay as they were.
        turn.isFinal = true;
    }
    turn.lastUpdatedAt = now;
    m_turns.updateTurn(index, std::move(turn));
}

std::optional<qsizetype> TranscriptViewModel::lastTurnIndex(TranscriptSpeaker speaker) const {
    for (qsizetype i = turns().size() - 1; i >= 0; --i)
        if (turns().at(i).speaker == speaker) return i;
    return std::nullopt;
}

std::optional<qsizetype> TranscriptViewModel::lastActiveTurnIndex(TranscriptSpeaker speaker) const {
    const std::optional<qsizetype> latest = lastTurnIndex(speaker);
    // Only the speaker's latest turn can be open here; an older one is not looked at, whatever its
    // state.
    if (latest && !turns().at(*latest).isFinal) return latest;
    return std::nullopt;
}

void TranscriptViewModel::resetForNewCall() {
    if (m_autoFinalizeTask) {
        m_autoFinalizeTask->cancel();
        // Clearing the token lets the next accepted delta start a fresh loop; the cancelled one
        // ends on its own.
        m_autoFinalizeTask.reset();
        emit isAutoFinalizingChanged();
    }
    m_turns.clearTurns();
    noteLastTurnWordCount();
}

// Call after the list has changed. It signals only when the number differs from the last one
// announced, and an empty list counts as -1.
void TranscriptViewModel::noteLastTurnWordCount() {
    if (lastTurnWordCount() == m_shownLastTurnWordCount) return;
    m_shownLastTurnWordCount = lastTurnWordCount();
    emit lastTurnWordCountChanged();
}

QCoro::Task<> TranscriptViewModel::consume(WSInboundEvent event) {
    // Points into the event in this coroutine's frame, which the await below keeps alive until the
    // delta is applied.
    const auto* delta = std::get_if<TranscriptDelta>(&event);
    if (!delta) co_return;
    auto applying = invokeOn(this, [this, delta] { applyTranscriptDelta(*delta); });
    co_await applying;
}

void TranscriptViewModel::startAutoFinalizeTaskIfNeeded() {
    if (m_autoFinalizeTask) return;
    CancelToken token;
    m_autoFinalizeTask = token;
    emit isAutoFinalizingChanged();
    startDetached(
        autoFinalizeLoop(QPointer<TranscriptViewModel>(this), m_sleep, secondsToDuration(m_autoFinalizeIntervalSeconds), token));
}

TranscriptViewModel::~TranscriptViewModel() {
    if (m_autoFinalizeTask) m_autoFinalizeTask->cancel();
}

// Static and given its own copies of the sleep function and interval, because the loop is detached
// and may outlive the model. The model is touched only after the wait, once `self` is known to
// exist.
QCoro::Task<> TranscriptViewModel::autoFinalizeLoop(QPointer<TranscriptViewModel> self, SleepFunction sleep,
                                                    std::chrono::nanoseconds interval, CancelToken token) {
    while (!token.isCancelled()) {
        auto waiting = sleep(interval, token);
        co_await waiting;  // a wait cut short by cancellation ends the loop below
        if (token.isCancelled() || !self) co_return;
        self->sweepStaleNonFinalTurns();
    }
}

// With a threshold of 4 s, a turn last changed 5 s ago is closed and loses its word list in the
// same pass. At exactly 4 s it is closed now and released by a later pass.
void TranscriptViewModel::sweepStaleNonFinalTurns() {
    const QDateTime now = m_clock();
    const qint64 thresholdMs = qint64(m_autoFinalizeThresholdSeconds * 1000);
    const qsizetype count = turns().size();
    for (qsizetype i = 0; i < count; ++i) {
        const TranscriptTurn& turn = turns().at(i);
        const qint64 ageMs = turn.lastUpdatedAt.msecsTo(now);
        if (turn.isFinal || ageMs < thresholdMs) continue;
        // lastUpdatedAt is kept as it was, so closing a turn does not restart its wait for
        // release.
        TranscriptTurn closed = turn;
        closed.isFinal = true;
        m_log.info(QStringLiteral("TranscriptViewModel auto-finalized turn %1 for speaker %2 (age=%3s)")
                       .arg(i)
                       .arg(toWire(closed.speaker))
                       .arg(ageMs / 1000));
        m_turns.updateTurn(i, std::move(closed));
    }
    // Words enter within a fraction of a second; after the threshold a final
    // turn is drawn as one text and its word list is dead weight.
    m_turns.releaseSettledWords(now.addMSecs(-thresholdMs));
}

}  // namespace tx
