/*
 * Turns objection and signal events into one card, a strip of signal chips and a short list of
 * candidates. A fire sets the card, drops the candidate with the same tag and starts the hold,
 * after which the card goes idle; a demotion changes the chip and leaves the card alone.
 * Candidates live on their own fade timers, kept in a hash under the same id as the list row, so
 * row and timer are added and removed together. A new call clears all of it.
 */
#include "ObjectionsSignalsViewModel.h"

#include "Core/SerialExecutor.h"
#include "GuidanceCopy.h"

namespace tx {

ObjectionsSignalsViewModel::ObjectionsSignalsViewModel(WallClock now, double holdDurationSeconds,
                                                       double candidateFadeDurationSeconds, SleepFunction sleep, QObject* parent)
    : QObject(parent),
      m_now(std::move(now)),
      m_holdDurationSeconds(holdDurationSeconds),
      m_candidateFadeDurationSeconds(candidateFadeDurationSeconds),
      m_sleep(std::move(sleep)) {}

ObjectionsSignalsCard ObjectionsSignalsViewModel::displayCard() const {
    // Flattens the variant into one struct for the views. The initialisers are positional and
    // follow isIdle, kind, tag, quote, advice.
    if (const auto* objection = std::get_if<ObjectionContent>(&m_displayState))
        return {false, CardKind::Objection, objection->tag, objection->quote, objection->responseStrategy};
    if (const auto* signal = std::get_if<SignalContent>(&m_displayState))
        return {false, CardKind::Signal, signal->tag, signal->quote, signal->guidance};
    // The default card is idle; its kind reads Objection but carries no meaning then.
    return {};
}

// The card changes before the candidate goes, so that the section sees a
// fire that also drops its candidate as one change of the card.
void ObjectionsSignalsViewModel::applyObjectionFire(const ObjectionFire& fire) {
    setDisplayState(ObjectionContent{fire.tag, fire.quote, fire.responseStrategy});
    // Candidates use their tag as id, so the tag of the fire finds the matching one. Without a
    // match this does nothing.
    removeCandidate(fire.tag);
    setLastFireAt(m_now());
    resetClearTimer();
    m_log.info(QStringLiteral("Objection fired: %1").arg(fire.tag));
}

void ObjectionsSignalsViewModel::applySignalFire(const SignalFire& fire) {
    // Any state other than "demoted" is handled as an active fire.
    const bool demoted = fire.state == QStringLiteral("demoted");
    if (demoted) {
        // A demotion does not touch the card, lastFireAt or the hold, so a signal still on the
        // card stays there until its time is up.
        upsertSignalChip(fire, SignalChipState::Demoted);
        removeCandidate(fire.tag);
    } else {
        // Missing guidance becomes an empty advice text, and the card is shown all the same.
        setDisplayState(SignalContent{fire.tag, fire.quote, fire.guidance.value_or(QString())});
        upsertSignalChip(fire, SignalChipState::Active);
        removeCandidate(fire.tag);
        setLastFireAt(m_now());
        // Runs even if the same content is fired again and setDisplayState stays silent.
        resetClearTimer();
    }
    m_log.info(QStringLiteral("Signal fired: %1 state=%2")
                   .arg(fire.tag, demoted ? QStringLiteral("demoted") : QStringLiteral("active")));
}

void ObjectionsSignalsViewModel::upsertSignalChip(const SignalFire& payload, SignalChipState state) {
    SignalChip chip{payload.signalId, payload.tag, label(payload.tag), state, payload.confidence};
    const QList<SignalChip>& chips = signalChips();
    for (qsizetype i = 0; i < chips.size(); ++i) {
        // Matched by signal id and not by tag, so two signals with one tag keep separate chips.
        // Replacing in place keeps the chip's position in the strip and takes the new confidence.
        if (chips[i].id == payload.signalId) {
            m_signalChips.replace(i, std::move(chip));
            return;
        }
    }
    // Only an active fire may add a chip. A demotion for an id that was never listed has nothing
    // to change and is just logged.
    if (state == SignalChipState::Active) {
        m_signalChips.append(std::move(chip));
        return;
    }
    m_log.error(QStringLiteral("Signal demotion for unknown signal_id=%1 ignored").arg(payload.signalId));
}

void ObjectionsSignalsViewModel::insertCandidate(const CandidateChip& chip) {
    // A repeated candidate is ignored whole: it keeps its old phrase and its fade time is not
    // extended. The check looks at the id alone, so an objection and a signal with the same tag
    // count as one.
    for (const CandidateChip& shown : candidateChips())
        if (shown.id == chip.id) return;
    m_candidateChips.append(chip);
    // With A and B listed, adding C gives A, B, C, and then A goes, leaving B and C. One removal
    // is enough because each call adds at most one.
    if (candidateChips().size() > kMaximumCandidates) {
        // Copied, because the row it comes from is removed on the next line while the id is still
        // needed for the timer.
        const QString oldest = candidateChips().first().id;
        m_candidateChips.removeAt(0);
        // take returns a null pointer for an unknown id, hence the test. The timer leaves with its
        // row, so no fade stays armed for an id that is no longer listed.
        if (auto timer = m_candidateFadeTasks.take(oldest)) timer->cancel();
    }
    armCandidateFade(chip.id);
    m_log.info(QStringLiteral("Candidate chip shown: %1 %2")
                   .arg(chip.kind == CardKind::Objection ? QStringLiteral("objection") : QStringLiteral("signal"), chip.id));
}

void ObjectionsSignalsViewModel::removeCandidate(const QString& id) {
    if (auto timer = m_candidateFadeTasks.take(id)) timer->cancel();
    // Walks backwards, so removing a row does not shift the ones still to be checked.
    for (qsizetype i = candidateChips().size() - 1; i >= 0; --i)
        if (candidateChips().at(i).id == id) m_candidateChips.removeAt(i);
}

void ObjectionsSignalsViewModel::resetClearTimer() {
    // When the hold ends the card goes idle, while the signal chips stay.
    m_clearTask.start(this, m_sleep, secondsToDuration(m_holdDurationSeconds), [this] { setDisplayState(IdleCard{}); });
}

void ObjectionsSignalsViewModel::armCandidateFade(const QString& id) {
    if (auto timer = m_candidateFadeTasks.take(id)) timer->cancel();
    auto timer = std::make_shared<DisplayTimer>();
    m_candidateFadeTasks.insert(id, timer);
    // The id is captured by value, because the callback runs after this call has returned.
    timer->start(this, m_sleep, secondsToDuration(m_candidateFadeDurationSeconds), [this, id] { removeCandidate(id); });
}

void ObjectionsSignalsViewModel::resetForNewCall() {
    m_clearTask.cancel();
    // Timers are cancelled before the lists are emptied, so a fade from the last call cannot
    // remove a candidate of the next. as_const keeps the loop from detaching the hash.
    for (const auto& timer : std::as_const(m_candidateFadeTasks)) timer->cancel();
    m_candidateFadeTasks.clear();
    m_candidateChips.clear();
    setDisplayState(IdleCard{});
    setLastFireAt(std::nullopt);
    m_signalChips.clear();
}

// The event lives in the coroutine frame, and the lambda refers to it there; awaiting the call
// keeps that reference valid. Events of other kinds return at once.
QCoro::Task<> ObjectionsSignalsViewModel::consume(WSInboundEvent event) {
    const bool mine = std::holds_alternative<ObjectionFire>(event) || std::holds_alternative<SignalFire>(event) ||
                      std::holds_alternative<ObjectionCandidate>(event) || std::holds_alternative<SignalCandidate>(event);
    if (!mine) co_return;
    auto applying = invokeOn(this, [this, &event] {
        if (const auto* fire = std::get_if<ObjectionFire>(&event)) applyObjectionFire(*fire);
        if (const auto* fire = std::get_if<SignalFire>(&event)) applySignalFire(*fire);
        if (const auto* c = std::get_if<ObjectionCandidate>(&event)) insertCandidate(candidate(*c));
        if (const auto* c = std::get_if<SignalCandidate>(&event)) insertCandidate(candidate(*c));
    });
    co_await applying;
}

CandidateChip ObjectionsSignalsViewModel::candidate(const ObjectionCandidate& c) {
    // An objection shows its raw tag as label; just signals go through the label table.
    return {c.tag, CardKind::Objection, c.tag, c.matchedPhrase};
}

CandidateChip ObjectionsSignalsViewModel::candidate(const SignalCandidate& c) {
    return {c.tag, CardKind::Signal, label(c.tag), c.matchedPhrase};
}

QString ObjectionsSignalsViewModel::label(const QString& tag) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("timeline_urgency"), QStringLiteral("Timeline")},
        {QStringLiteral("budget_confirmed"), QStringLiteral("Budget")},
        {QStringLiteral("authority_present"), QStringLiteral("Authority")},
        {QStringLiteral("competitor_mentioned"), QStringLiteral("Competitor")},
        {QStringLiteral("positive_response"), QStringLiteral("Positive")},
        {QStringLiteral("scheduling_intent"), QStringLiteral("Scheduling")},
        {QStringLiteral("pricing_question"), QStringLiteral("Pricing")},
        {QStringLiteral("pain_acknowledged"), QStringLiteral("Pain")},
    };
    // The fallback is computed on each call, also for known tags. For example, budget_confirmed
    // gives Budget from the table, while a tag outside it is built from its own words.
    return labels.value(tag, titleCased(tag));
}

QString ObjectionsSignalsViewModel::titleCased(const QString& text) {
    // Empty parts are skipped, so a doubled or leading underscore adds no extra space: next__step
    // splits into next and step. An empty tag gives an empty label.
    QStringList words = text.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (QString& word : words) word = capitalisedFirstCharacter(word);
    return words.join(QLatin1Char(' '));
}

void ObjectionsSignalsViewModel::setDisplayState(DisplayState state) {
    // A fire that repeats the shown content is no change to draw.
    if (state == m_displayState) return;
    m_displayState = std::move(state);
    emit displayStateChanged();
}

void ObjectionsSignalsViewModel::setLastFireAt(std::optional<QDateTime> at) {
    m_lastFireAt = std::move(at);
    emit lastFireAtChanged();
}

}  // namespace tx
