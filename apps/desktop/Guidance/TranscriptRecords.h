#pragma once

#include "GuidanceTypes.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace tx {

// One displayed word: keeps its identity and first-seen time while the
// backend re-sends the growing text of its turn.
struct TranscriptWord {
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QDateTime appearedAt MEMBER appearedAt CONSTANT)
public:
    QUuid id;
    QString text;
    QDateTime appearedAt;

    bool operator==(const TranscriptWord&) const = default;
};

// One speaker turn of the transcript.
struct TranscriptTurn {
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(tx::Coaching::TranscriptSpeaker speaker MEMBER speaker CONSTANT)
    Q_PROPERTY(QString rawText MEMBER rawText CONSTANT)
    Q_PROPERTY(bool isFinal MEMBER isFinal CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)
    Q_PROPERTY(QDateTime lastUpdatedAt MEMBER lastUpdatedAt CONSTANT)
public:
    QUuid id;
    TranscriptSpeaker speaker = TranscriptSpeaker::Rep;
    // Empty once the turn has settled: it can change no more.
    QList<TranscriptWord> words;
    QString rawText;
    bool isFinal = false;
    QDateTime createdAt;
    QDateTime lastUpdatedAt;
    // What a settled turn keeps of its words: their number and latestMoment().
    int wordCount = 0;
    QDateTime latestAt;

    bool operator==(const TranscriptTurn&) const = default;
};

// The later of the turn's creation and its newest word's first sight.
QDateTime latestMoment(const TranscriptTurn& turn);

// The tokens of `text`: cut at every white-space character, no empty tokens.
QStringList tokenizeTranscript(const QString& text);

// The word list for a re-sent `newText`: words that the new text still
// begins with keep their identity (also with punctuation or symbols added
// at their end); every token from the first other one on is new at `now`.
QList<TranscriptWord> replaceTranscriptWords(const QList<TranscriptWord>& previous, const QString& newText, const QDateTime& now);

}  // namespace tx

Q_DECLARE_METATYPE(tx::TranscriptWord)
Q_DECLARE_METATYPE(tx::TranscriptTurn)
