/*
 * Declares the committed card and the view model that feeds it to QML. Stream events enter through
 * consume, which passes the ones it knows to the apply methods. Three layers of state stay apart:
 * buffered fields, a previewed phrase and the committed content, and a full update replaces the
 * first two with the third. The display getters choose between preview and content and turn empty
 * values into absent ones. Timing is limited to the glow, which runs on an injected sleep
 * function.
 */
#pragma once

#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "DisplayTimer.h"
#include "LiveStream/EventRouter.h"
#include "OptionalValue.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>

#include <optional>

namespace tx {

// The committed move card.
struct MoveCardContent {
    // Filled in field order by applyCardUpdate with a positional initialiser, so reordering the
    // members would put texts in the wrong places.
    Q_GADGET
    Q_PROPERTY(QString intent MEMBER intent CONSTANT)
    Q_PROPERTY(QString phrase MEMBER phrase CONSTANT)
    Q_PROPERTY(QString strategy MEMBER strategy CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QVariant nextObjective READ nextObjectiveValue CONSTANT)
    Q_PROPERTY(QVariant keyFacts READ keyFactsValue CONSTANT)
public:
    QString intent;
    // Also decides the glow: an update glows when this text differs from the card before it.
    QString phrase;
    QString strategy;
    QString status;
    // May be absent or empty as received; displayNextObjective treats both as nothing to show.
    std::optional<QString> nextObjective;
    // Kept as received, like nextObjective; displayKeyFacts hides an empty list.
    std::optional<QStringList> keyFacts;

    bool operator==(const MoveCardContent&) const = default;
    // QML reads the two optional members through these QVariant forms.
    QVariant nextObjectiveValue() const { return optionalToVariant(nextObjective); }
    QVariant keyFactsValue() const { return optionalToVariant(keyFacts); }
};

// The next-move card of a card-engine call, with the phrase previewed
// before a card arrives and a short glow on a card with a new phrase.
class MoveCardViewModel : public QObject, public EventConsuming {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    Q_PROPERTY(QVariant content READ contentValue NOTIFY contentChanged)
    Q_PROPERTY(QVariant bufferedIntent READ bufferedIntentValue NOTIFY bufferedIntentChanged)
    Q_PROPERTY(QVariant bufferedPhrase READ bufferedPhraseValue NOTIFY bufferedPhraseChanged)
    Q_PROPERTY(QVariant bufferedStrategy READ bufferedStrategyValue NOTIFY bufferedStrategyChanged)
    Q_PROPERTY(QVariant bufferedStatus READ bufferedStatusValue NOTIFY bufferedStatusChanged)
    Q_PROPERTY(bool isGlowing READ isGlowing NOTIFY isGlowingChanged)
    Q_PROPERTY(QVariant previewedPhrase READ previewedPhraseValue NOTIFY previewedPhraseChanged)
    Q_PROPERTY(QVariant lastUpdateAt READ lastUpdateAtValue NOTIFY lastUpdateAtChanged)
    Q_PROPERTY(QVariant displayPhrase READ displayPhraseValue NOTIFY displayPhraseChanged)
    Q_PROPERTY(QVariant displayNextObjective READ displayNextObjectiveValue NOTIFY displayNextObjectiveChanged)
    Q_PROPERTY(QVariant displayKeyFacts READ displayKeyFactsValue NOTIFY displayKeyFactsChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
public:
    // Length of the glow in seconds, counted anew from each card with a new phrase.
    static constexpr double kGlowSeconds = 0.4;

    // A card passed in here is in place from the start, without a glow and without a lastUpdateAt.
    explicit MoveCardViewModel(std::optional<MoveCardContent> content = std::nullopt, WallClock now = systemWallClock(),
                               SleepFunction sleep = systemSleep(), QObject* parent = nullptr);

    const std::optional<MoveCardContent>& content() const { return m_content; }
    // Parts received ahead of a full card. No display getter reads them, so a view has to bind to
    // them directly.
    const std::optional<QString>& bufferedIntent() const { return m_bufferedIntent; }
    const std::optional<QString>& bufferedPhrase() const { return m_bufferedPhrase; }
    const std::optional<QString>& bufferedStrategy() const { return m_bufferedStrategy; }
    const std::optional<QString>& bufferedStatus() const { return m_bufferedStatus; }
    bool isGlowing() const { return m_isGlowing; }
    const std::optional<QString>& previewedPhrase() const { return m_previewedPhrase; }
    const std::optional<QDateTime>& lastUpdateAt() const { return m_lastUpdateAt; }

    // The committed phrase if there is a card, else the preview, else nothing.
    std::optional<QString> displayPhrase() const;
    std::optional<QString> displayNextObjective() const;
    std::optional<QStringList> displayKeyFacts() const;
    // A previewed phrase alone makes the card non-empty, and so does a card with an empty phrase.
    // Buffered fields do not count.
    bool isEmpty() const { return !m_content && !m_previewedPhrase; }

    // Replaces the whole card: optional parts missing from the update are gone afterwards, not
    // carried over from the old card.
    void applyCardUpdate(const CardUpdate& update);
    // Stores one named part; a name other than intent, phrase, strategy or status is logged and
    // dropped.
    void applyCardField(const CardField& field);
    // Shows through displayPhrase as long as no card is committed.
    void applyCardPhrasePreview(const CardPhrasePreview& preview);
    // Returns to the empty state and ends a running glow. The clock, the sleep function and the
    // glow length stay as they are.
    void resetForNewCall();
    // Finishes after the event has been applied, so a caller that awaits it sees the new state.
    QCoro::Task<> consume(WSInboundEvent event) override;

    QVariant contentValue() const { return optionalToVariant(m_content); }
    QVariant bufferedIntentValue() const { return optionalToVariant(m_bufferedIntent); }
    QVariant bufferedPhraseValue() const { return optionalToVariant(m_bufferedPhrase); }
    QVariant bufferedStrategyValue() const { return optionalToVariant(m_bufferedStrategy); }
    QVariant bufferedStatusValue() const { return optionalToVariant(m_bufferedStatus); }
    QVariant previewedPhraseValue() const { return optionalToVariant(m_previewedPhrase); }
    QVariant lastUpdateAtValue() const { return optionalToVariant(m_lastUpdateAt); }
    // Calls the display getter on each read, so the value follows content and preview without a
    // cached copy.
    QVariant displayPhraseValue() const { return optionalToVariant(displayPhrase()); }
    QVariant displayNextObjectiveValue() const { return optionalToVariant(displayNextObjective()); }
    QVariant displayKeyFactsValue() const { return optionalToVariant(displayKeyFacts()); }

signals:
    void contentChanged();
    void bufferedIntentChanged();
    void bufferedPhraseChanged();
    void bufferedStrategyChanged();
    void bufferedStatusChanged();
    void isGlowingChanged();
    void previewedPhraseChanged();
    void lastUpdateAtChanged();
    // Sent for a change of the content and of the preview, since either can supply the phrase.
    void displayPhraseChanged();
    void displayNextObjectiveChanged();
    void displayKeyFactsChanged();
    void isEmptyChanged();

private:
    void triggerGlow();
    void clearBufferedFields();
    void setContent(std::optional<MoveCardContent> content);
    // Also announces displayPhrase and isEmpty, which depend on the preview.
    void setPreviewedPhrase(std::optional<QString> phrase);
    void setGlowing(bool glowing);
    void setLastUpdateAt(std::optional<QDateTime> at);

    // Empty until the first full update of a call, unless the constructor was given a card.
    std::optional<MoveCardContent> m_content;
    std::optional<QString> m_bufferedIntent;
    std::optional<QString> m_bufferedPhrase;
    std::optional<QString> m_bufferedStrategy;
    std::optional<QString> m_bufferedStatus;
    bool m_isGlowing = false;
    std::optional<QString> m_previewedPhrase;
    // Time of the last full update by the injected clock. Fields and previews leave it alone.
    std::optional<QDateTime> m_lastUpdateAt;
    WallClock m_now;
    SleepFunction m_sleep;
    // A single timer for the glow, cancelled before each new start and on reset.
    DisplayTimer m_glowTask;
    Logger m_log{"movecard-vm"};
};

}  // namespace tx

// Needed at global scope so that the card can be held in a QVariant.
Q_DECLARE_METATYPE(tx::MoveCardContent)
