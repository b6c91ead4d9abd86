/*
 * Keeps the move card shown to the user and the pieces that arrive ahead of it. Single fields go
 * into buffers and a preview phrase into its own slot, until a full update clears both and commits
 * the whole card at once. The displayed texts are worked out from the committed card and the
 * preview on each read, so the setters of those two also announce the values derived from them. A
 * card whose phrase differs from the last one starts a short glow.
 */
#include "MoveCardViewModel.h"

#include "Core/SerialExecutor.h"

namespace tx {

MoveCardViewModel::MoveCardViewModel(std::optional<MoveCardContent> content, WallClock now, SleepFunction sleep, QObject* parent)
    : QObject(parent), m_content(std::move(content)), m_now(std::move(now)), m_sleep(std::move(sleep)) {}

std::optional<QString> MoveCardViewModel::displayPhrase() const {
    // A committed card wins, even with an empty phrase; a preview that arrives while a card is
    // shown is stored but not displayed.
    if (m_content) return m_content->phrase;
    return m_previewedPhrase;
}

std::optional<QString> MoveCardViewModel::displayNextObjective() const {
    // An empty objective counts as none here, while content still holds it as received.
    if (m_content && m_content->nextObjective && !m_content->nextObjective->isEmpty()) return m_content->nextObjective;
    return std::nullopt;
}

std::optional<QStringList> MoveCardViewModel::displayKeyFacts() const {
    // An empty list is treated like a missing one, so a view need not check for both.
    if (m_content && m_content->keyFacts && !m_content->keyFacts->isEmpty()) return m_content->keyFacts;
    return std::nullopt;
}

void MoveCardViewModel::applyCardUpdate(const CardUpdate& update) {
    // Compared before setContent overwrites the old phrase. The first card of a call has nothing
    // to match and therefore glows; a card that changes just its status does not.
    const bool phraseUnchanged = m_content && m_content->phrase == update.phrase;
    clearBufferedFields();
    setPreviewedPhrase(std::nullopt);
    setContent(
        MoveCardContent{update.intent, update.phrase, update.strategy, update.status, update.nextObjective, update.keyFacts});
    setLastUpdateAt(m_now());
    if (!phraseUnchanged) triggerGlow();
}

void MoveCardViewModel::applyCardField(const CardField& field) {
    // Buffered values do not touch the displayed card. They stay until the next full update or
    // reset, and a repeated field overwrites the earlier value.
    if (field.field == QLatin1StringView("intent")) {
        m_bufferedIntent = field.value;
        emit bufferedIntentChanged();
    } else if (field.field == QLatin1StringView("phrase")) {
        m_bufferedPhrase = field.value;
        emit bufferedPhraseChanged();
    } else if (field.field == QLatin1StringView("strategy")) {
        m_bufferedStrategy = field.value;
        emit bufferedStrategyChanged();
    } else if (field.field == QLatin1StringView("status")) {
        m_bufferedStatus = field.value;
        emit bufferedStatusChanged();
    } else {
        m_log.error(QStringLiteral("Unknown card field: %1").arg(Log::priv(field.field)));
    }
}

void MoveCardViewModel::applyCardPhrasePreview(const CardPhrasePreview& preview) { setPreviewedPhrase(preview.phrase); }

void MoveCardViewModel::resetForNewCall() {
    // Stops the timer before the flag is cleared, so a glow from the last call cannot switch off
    // one started in the next.
    m_glowTask.cancel();
    setGlowing(false);
    setPreviewedPhrase(std::nullopt);
    clearBufferedFields();
    setContent(std::nullopt);
    setLastUpdateAt(std::nullopt);
}

// Takes the event by value, which keeps it in the coroutine frame while the call is pending. The
// lambda holds a reference to it, so the work must be awaited before returning. Events of other
// kinds end here without a call.
QCoro::Task<> MoveCardViewModel::consume(WSInboundEvent event) {
    const bool mine = std::holds_alternative<CardUpdate>(event) || std::holds_alternative<CardField>(event) ||
                      std::holds_alternative<CardPhrasePreview>(event);
    if (!mine) co_return;
    auto applying = invokeOn(this, [this, &event] {
        // The variant holds one alternative, so just one of these tests succeeds.
        if (const auto* update = std::get_if<CardUpdate>(&event)) applyCardUpdate(*update);
        if (const auto* field = std::get_if<CardField>(&event)) applyCardField(*field);
        if (const auto* preview = std::get_if<CardPhrasePreview>(&event)) applyCardPhrasePreview(*preview);
    });
    co_await applying;
}

void MoveCardViewModel::triggerGlow() {
    // The old timer goes first, or it would cut the new glow short: with new phrases at 0 s and
    // 0.3 s, the glow lasts until 0.7 s and not 0.4 s.
    m_glowTask.cancel();
    setGlowing(true);
    m_glowTask.start(this, m_sleep, secondsToDuration(kGlowSeconds), [this] { setGlowing(false); });
}

void MoveCardViewModel::clearBufferedFields() {
    // Each field is announced right after its own reset, even if it was already empty.
    m_bufferedIntent.reset();
    emit bufferedIntentChanged();
    m_bufferedPhrase.reset();
    emit bufferedPhraseChanged();
    m_bufferedStrategy.reset();
    emit bufferedStrategyChanged();
    m_bufferedStatus.reset();
    emit bufferedStatusChanged();
}

void MoveCardViewModel::setContent(std::optional<MoveCardContent> content) {
    m_content = std::move(content);
    emit contentChanged();
    // These values have no storage of their own, so bindings to them refresh only if they are
    // announced along with the content.
    emit displayPhraseChanged();
    emit displayNextObjectiveChanged();
    emit displayKeyFactsChanged();
    emit isEmptyChanged();
}

void MoveCardViewModel::setPreviewedPhrase(std::optional<QString> phrase) {
    m_previewedPhrase = std::move(phrase);
    emit previewedPhraseChanged();
    // With a card committed the displayed phrase stays the same, but the signal is sent
    // regardless.
    emit displayPhraseChanged();
    emit isEmptyChanged();
}

void MoveCardViewModel::setGlowing(bool glowing) {
    m_isGlowing = glowing;
    emit isGlowingChanged();
}

void MoveCardViewModel::setLastUpdateAt(std::optional<QDateTime> at) {
    m_lastUpdateAt = std::move(at);
    emit lastUpdateAtChanged();
}

}  // namespace tx
