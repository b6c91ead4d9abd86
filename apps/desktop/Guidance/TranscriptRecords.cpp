/*
 * Splits transcript text into words and carries word identities over from one version of a turn's
 * text to the next. Text is cut into grapheme clusters first, so an accent or a joined emoji is
 * never separated from its base. The new tokens are then paired with the old words by position,
 * and the first pair that does not match ends the reuse.
 */
#include "TranscriptRecords.h"

#include <QTextBoundaryFinder>

namespace tx {
namespace {

// The user-perceived characters of `text`.
QStringList graphemes(const QString& text) {
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The end of the text is itself a boundary, so the last character is included; empty text
    // yields no characters.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.sliced(start, end - start));
        start = end;
    }
    return result;
}

// The first code point stands for the whole cluster: a letter with a combining accent is judged as
// a letter. An empty view gives 0.
char32_t firstScalar(QStringView character) { return character.toUcs4().value(0); }

bool isWhiteSpace(QStringView character) { return QChar::isSpace(firstScalar(character)); }

bool isPunctuationOrSymbol(QStringView character) {
    switch (QChar::category(firstScalar(character))) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other: return true;
        default: return false;
    }
}

// The same letter may arrive precomposed or as base plus combining mark; both forms count as
// equal. Normalizing is left to strings that differ as they stand.
bool canonicallyEqual(const QString& a, const QString& b) {
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// The token is the word's text followed only by punctuation or symbols.
bool extendsWithPunctuation(const QString& wordText, const QString& token) {
    const QStringList wordCharacters = graphemes(wordText);
    const QStringList tokenCharacters = graphemes(token);
    const qsizetype n = wordCharacters.size();
    // Equal length is no extension. "Hello" to "Hello," passes, while "Hello's" fails at the "s"
    // and "Hello," back to "Hello" fails here.
    if (tokenCharacters.size() <= n) return false;
    if (!canonicallyEqual(tokenCharacters.first(n).join(QString()), wordText)) return false;
    for (qsizetype i = n; i < tokenCharacters.size(); ++i)
        if (!isPunctuationOrSymbol(tokenCharacters[i])) return false;
    return true;
}

}  // namespace

QStringList tokenizeTranscript(const QString& text) {
    QStringList tokens;
    QString current;
    for (const QString& character : graphemes(text)) {
        if (isWhiteSpace(character)) {
            if (!current.isEmpty()) tokens.append(std::exchange(current, QString()));
        } else {
            current += character;
        }
    }
    if (!current.isEmpty()) tokens.append(current);
    return tokens;
}

QDateTime latestMoment(const TranscriptTurn& turn) {
    QDateTime latest = turn.createdAt;
    for (const TranscriptWord& word : turn.words) latest = std::max(latest, word.appearedAt);
    return latest;
}

// From "so we" to "so, we can", the first two words keep their ids and times and "can" is new.
// From "we go" to "we will go", "go" gets a new id, since pairing is by position and stops at
// "will".
QList<TranscriptWord> replaceTranscriptWords(const QList<TranscriptWord>& previous, const QString& newText,
                                             const QDateTime& now) {
    const QStringList tokens = tokenizeTranscript(newText);
    QList<TranscriptWord> result;
    result.reserve(tokens.size());
    const qsizetype paired = std::min(tokens.size(), previous.size());
    qsizetype i = 0;
    for (; i < paired; ++i) {
        const TranscriptWord& word = previous[i];
        if (canonicallyEqual(tokens[i], word.text)) {
            result.append(word);
        } else if (extendsWithPunctuation(word.text, tokens[i])) {
            result.append(TranscriptWord{word.id, tokens[i], word.appearedAt});
        } else {
            break;
        }
    }
    // Goes on from where the pairing stopped, be it at a mismatch or at the end of the shorter
    // list.
    for (; i < tokens.size(); ++i) result.append(TranscriptWord{QUuid::createUuid(), tokens[i], now});
    return result;
}

}  // namespace tx
