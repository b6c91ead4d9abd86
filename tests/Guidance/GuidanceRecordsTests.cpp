/*
 * Checks the plain functions behind the coaching texts: cutting a transcript into words, carrying
 * words over from one version of the text to the next, and turning keys, tags and labels into
 * display texts or states. Most tests run through a table of inputs and expected results and print
 * the row that fails. The carry-over tests apply one text at an earlier time and a second one
 * later, then tell kept words from new ones by their id and time.
 */
#include "Guidance/ChipsViewModel.h"
#include "Guidance/GuidanceCopy.h"
#include "Guidance/ObjectionsSignalsViewModel.h"
#include "Guidance/TranscriptRecords.h"

#include <gtest/gtest.h>

#include <set>

using namespace tx;

namespace {

const QDateTime kBefore(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
// Differs from kBefore so that a word's appearedAt shows whether it was carried over or made anew.
const QDateTime kNow = kBefore.addSecs(5);

// Starts from an empty list, so every word is new and stamped kBefore.
QList<TranscriptWord> wordsOf(const QString& text) { return replaceTranscriptWords({}, text, kBefore); }

QStringList texts(const QList<TranscriptWord>& words) {
    QStringList result;
    for (const auto& w : words) result.append(w.text);
    return result;
}

}  // namespace

TEST(TokenizeTranscript, CutsAtEveryUnicodeWhiteSpaceWithoutEmptyTokens) {
    // The fourth row uses no-break, em and ideographic spaces and a line separator. In the last
    // row the combining accent neither splits the word nor is merged into a single character.
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {}},
        {QStringLiteral(" \t\n "), {}},
        {QStringLiteral("  we   should\tmeet\nsoon "), {"we", "should", "meet", "soon"}},
        {QStringLiteral("a\u00A0b\u2003c\u2028d\u3000e"), {"a", "b", "c", "d", "e"}},
        {QStringLiteral("caf\u0065\u0301 ok"), {QStringLiteral("caf\u0065\u0301"), "ok"}},
    };
    for (const auto& [text, tokens] : cases) EXPECT_EQ(tokenizeTranscript(text), tokens) << text.toStdString();
}

TEST(ReplaceTranscriptWords, KeepsIdentityWhileTheTextIsTheSameOrOnlyGainsPunctuation) {
    struct Case {
        const char* previous;
        const char* next;
        int carried;  // words keeping their id and time, from the first
    };
    // Words are compared from the front, and carrying stops at the first mismatch: in "we could
    // meet today" only "we" is kept, although "meet" and "today" stand where they did. A word may
    // gain trailing marks or symbols, but not letters or digits, so "can" to "can’t" and "1" to
    // "10" make new words. It does not work backwards: "hello," to "hello" is new too.
    const Case cases[] = {
        {"", "we should", 0},
        {"we should", "we should", 2},
        {"we should", "we should meet", 2},
        {"we should meet", "we should", 2},
        {"hello", "hello,", 1},
        {"wait", "wait...", 1},
        {"really", "really?!", 1},
        {"fifty", "fifty%", 1},
        {"price", "price€", 1},
        {"great", "great😀", 1},
        {"hel", "hello", 0},
        {"can", "can’t", 0},
        {"1", "10", 0},
        {"hello,", "hello", 0},
        {"hello", "¿hello", 0},
        {"Hello", "hello", 0},
        {"we should meet today", "we could meet today", 1},
        {"caf\u00e9 ok", "cafe\u0301 ok", 2},  // canonically equal
    };
    for (const Case& c : cases) {
        const auto previous = wordsOf(QString::fromUtf8(c.previous));
        const auto next = replaceTranscriptWords(previous, QString::fromUtf8(c.next), kNow);
        SCOPED_TRACE(std::string(c.previous) + " -> " + c.next);
        // The loop visits only the words that exist, so without this check a result with too few
        // words would pass.
        ASSERT_EQ(next.size(), tokenizeTranscript(QString::fromUtf8(c.next)).size());
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (i < c.carried) {
                EXPECT_EQ(next[i].id, previous[i].id) << i;
                EXPECT_EQ(next[i].appearedAt, kBefore) << i;
            } else {
                EXPECT_EQ(next[i].appearedAt, kNow) << i;
                // Compares with every earlier word, not just the one in the same place, so an id
                // cannot be reused further along.
                for (const auto& old : previous) EXPECT_NE(next[i].id, old.id) << i;
            }
        }
    }
}

TEST(ReplaceTranscriptWords, TakesThePunctuatedTextAndGivesEveryNewWordItsOwnId) {
    const auto previous = wordsOf(QStringLiteral("alpha"));
    // "alpha" keeps its identity here but takes the new text "alpha,".
    const auto next = replaceTranscriptWords(previous, QStringLiteral("alpha, beta gamma"), kNow);
    EXPECT_EQ(texts(next), (QStringList{"alpha,", "beta", "gamma"}));
    EXPECT_NE(next[1].id, next[2].id);
    // The lists are equal as a whole, so the words still carry kBefore, not kNow.
    EXPECT_EQ(replaceTranscriptWords(previous, QStringLiteral("alpha"), kNow), previous);
    EXPECT_TRUE(replaceTranscriptWords(previous, QStringLiteral("  "), kNow).isEmpty());
}

TEST(TranscriptSpeaker, IsReadOnlyFromTheExactRawValues) {
    EXPECT_EQ(transcriptSpeakerFromWire(u"rep"), TranscriptSpeaker::Rep);
    EXPECT_EQ(transcriptSpeakerFromWire(u"customer"), TranscriptSpeaker::Customer);
    // Nothing is trimmed or case-folded, and an unknown value gives no speaker rather than a
    // default one.
    for (const char16_t* raw : {u"Rep", u" rep", u"", u"CUSTOMER"}) EXPECT_FALSE(transcriptSpeakerFromWire(raw));
}

TEST(GuidanceCopy, HumanisedCutsAtUnderscoresAndHyphens) {
    // Runs of separators count as one cut and those at the ends vanish, so "_a__b_" gives "A b". A
    // key made only of separators comes back unchanged. Only the first character is raised, which
    // leaves "ROI" intact and turns "ß" into "SS".
    const std::pair<QString, QString> cases[] = {
        {"explore_pain", "Explore pain"},
        {"on_track", "On track"},
        {"capitalise_on_signal", "Capitalise on signal"},
        {"re-engage", "Re engage"},
        {"follow_up-call", "Follow up call"},
        {"_a__b_", "A b"},
        {"--x", "X"},
        {"__", "__"},
        {"-", "-"},
        {"", ""},
        {"build_ROI_case", "Build ROI case"},
        {"moveToClose", "MoveToClose"},
        {QStringLiteral("über_blick"), QStringLiteral("Über blick")},
        {QStringLiteral("ßx"), QStringLiteral("SSx")},
        {QStringLiteral("e\u0301t\u00e9"), QStringLiteral("E\u0301t\u00e9")},
    };
    for (const auto& [key, words] : cases) EXPECT_EQ(GuidanceCopy::humanised(key), words) << key.toStdString();
}

TEST(GuidanceCopy, LooksUpExactKeysInBothLanguages) {
    using L = GuidanceLanguage;
    EXPECT_EQ(GuidanceCopy::text(GuidanceCopy::directionLabels(), "capitalise_on_signal", L::En),
              QStringLiteral("Buying signal — act on it"));
    EXPECT_EQ(GuidanceCopy::text(GuidanceCopy::directionLabels(), "clarify_before_advancing", L::De),
              QStringLiteral("Erst klären, dann weiter"));
    EXPECT_EQ(GuidanceCopy::text(GuidanceCopy::statusLabels(), "losing", L::De), QStringLiteral("Interesse sinkt"));
    EXPECT_EQ(GuidanceCopy::text(GuidanceCopy::goalStatusLabels(), "unavailable", L::De), QStringLiteral("Nicht verfügbar"));
    EXPECT_EQ(GuidanceCopy::text(GuidanceCopy::interventionKindLabels(), "commit", L::En), QStringLiteral("Commitment"));
    // The lookup is case-sensitive and gives no value on a miss. It does not fall back to
    // humanised(), so a caller has to do that itself.
    EXPECT_FALSE(GuidanceCopy::text(GuidanceCopy::statusLabels(), "On_Track", L::En));
    // Adding or removing a direction means changing this number as well.
    EXPECT_EQ(GuidanceCopy::directionLabels().size(), 13);
    // Each key must have exactly two texts, one per language, so a forgotten translation fails
    // here.
    for (const auto* table : {&GuidanceCopy::directionLabels(), &GuidanceCopy::statusLabels(), &GuidanceCopy::goalStatusLabels(),
                              &GuidanceCopy::interventionKindLabels()})
        for (const auto& texts : *table) EXPECT_EQ(texts.size(), 2);
}

TEST(SignalLabels, KnownTagsHaveShortLabelsAndOthersAreTitleCased) {
    // Known tags match exactly: "Pain_Acknowledged" is not one, so it becomes "Pain Acknowledged"
    // and not "Pain". Other tags are cut at underscores only, and the first letter of each piece
    // is raised, which is why "two words_x" keeps a small "words".
    const std::pair<QString, QString> cases[] = {
        {"pain_acknowledged", "Pain"},    {"pricing_question", "Pricing"},
        {"next_steps", "Next Steps"},     {"_roi__question_", "Roi Question"},
        {"ROI_question", "ROI Question"}, {"Pain_Acknowledged", "Pain Acknowledged"},
        {"two words_x", "Two words X"},   {"", ""},
    };
    for (const auto& [tag, label] : cases) EXPECT_EQ(ObjectionsSignalsViewModel::label(tag), label) << tag.toStdString();
}

TEST(ChipVisualStates, FollowTheLowerCasedTrimmedLabel) {
    // Trimming affects only the ends. The double space inside "on  track" stays, so that label
    // matches no state.
    const std::pair<QString, ChipVisualState> cases[] = {
        {"On track", ChipVisualState::OnTrack},  {"  ON TRACK \n", ChipVisualState::OnTrack},
        {"On track ", ChipVisualState::OnTrack}, {"Medium", ChipVisualState::Medium},
        {"on  track", ChipVisualState::Unknown}, {"", ChipVisualState::Unknown},
        {"Hostile", ChipVisualState::Hostile},   {"ecstatic", ChipVisualState::Unknown},
    };
    for (const auto& [label, state] : cases) EXPECT_EQ(ChipsViewModel::visualState(label), state) << label.toStdString();
}

TEST(EngineSessionMode, RendersItsOwnFamilyAndTheSharedOne) {
    using M = EngineSessionMode;
    using F = EngineEventFamily;
    // While the mode is undetermined both families are drawn, so events that arrive before it is
    // known are not lost.
    EXPECT_TRUE(renders(M::Undetermined, F::V1) && renders(M::Undetermined, F::V2) && renders(M::Undetermined, F::Shared));
    // Once the mode is set, the other version's events are left out, while shared ones are drawn
    // in every mode.
    EXPECT_TRUE(renders(M::V1, F::V1) && !renders(M::V1, F::V2) && renders(M::V1, F::Shared));
    EXPECT_TRUE(!renders(M::V2, F::V1) && renders(M::V2, F::V2) && renders(M::V2, F::Shared));
    EXPECT_EQ(toWire(M::Undetermined), "undetermined");
    EXPECT_EQ(engineSessionModeFromWire(u"v2"), M::V2);
}
