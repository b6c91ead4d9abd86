/*
 * Checks the functions that turn session data into words or enum values: start failures into
 * sentences, name parts into a display name, wire words into auto-end reasons, language tags into
 * a call language. These are static functions called directly, so no session is started and a new
 * case is usually one more row or expectation. The last test covers the scenario parser of the
 * development backend and the scenarios that ship with it.
 */
#include "SessionTestSupport.h"

using namespace tx;
using namespace tx::test;

TEST(SessionTexts, EachStartFailureHasItsSentence) {
    using E = CallSessionServiceError;
    const QString consent = QStringLiteral(
        "Recording consent isn't set up for this organization yet. Ask your account "
        "owner to set it in the Talvoranex dashboard under Settings.");
    // The text begins with a space because it is appended directly to the backend's message:
    // "Draft." becomes "Draft. Ask your manager...". With a null message the space stays at the
    // front, as the second row expects.
    const QString fixNotCoachable = QStringLiteral(" Ask your manager to finish it in the dashboard, or pick another script.");
    // A code that is recognized picks the sentence before the status is looked at. Codes are
    // compared with case, so "Script_Not_Coachable" is unknown and its 422 gets the general
    // sentence. With an unknown code or none, 401 and 403 point to sign-in and seat, and other
    // statuses, even 0, are only quoted in the sentence.
    const QList<std::pair<CallSessionFailure, QString>> cases{
        {E::backend(422, QStringLiteral("script_not_coachable"), QStringLiteral("Draft.")),
         QStringLiteral("Draft.") + fixNotCoachable},
        {E::backend(422, QStringLiteral("script_not_coachable"), QString()), fixNotCoachable},
        {E::backend(403, QStringLiteral("consent_required"), QStringLiteral("x")), consent},  // the code wins over the status
        {E::backend(401, QStringLiteral("seat_inactive"), QStringLiteral("x")),
         QStringLiteral("Backend rejected the call request (401). Check your sign-in + seat.")},
        {E::backend(422, QStringLiteral("Script_Not_Coachable"), QStringLiteral("x")),
         QStringLiteral("Backend error (422). Try again in a moment.")},
        {E::http(403, QStringLiteral("nope")),
         QStringLiteral("Backend rejected the call request (403). Check your sign-in + seat.")},
        {E::http(402, QStringLiteral("pay")), QStringLiteral("Backend error (402). Try again in a moment.")},
        {E::http(0, QString()), QStringLiteral("Backend error (0). Try again in a moment.")},
        {E::decodeFailed(QStringLiteral("call_id")), QStringLiteral("Couldn't read the backend response.")},
        {E::invalidWSURL(QStringLiteral("::")), QStringLiteral("Backend returned an unexpected WebSocket URL.")},
        {E::missingClerkJWT(), QStringLiteral("Sign in required. Please sign in to continue.")},
        {TransportError{TransportError::Kind::NoConnection}, QStringLiteral("Couldn't start the call. See logs.")},
    };
    // Several rows end in nearly the same sentence, so the described error is printed to tell
    // which row failed.
    for (const auto& [error, sentence] : cases)
        EXPECT_EQ(CoachingSessionState::userFacingErrorMessage(error), sentence) << describe(error).toStdString();
    EXPECT_EQ(CoachingSessionState::userFacingErrorMessage(WSClientError::invalidURL()),
              QStringLiteral("Couldn't start the call. See logs."));
}

TEST(SessionTexts, RepDisplayNameJoinsTheTrimmedNames) {
    using O = std::optional<QString>;
    // Each part is trimmed and dropped when nothing is left; what remains is joined by one space.
    // When both parts drop out the result is nullopt, not an empty string. Spaces inside a part
    // are kept, so "Ana  Maria" still has two.
    const QList<std::tuple<O, O, O>> cases{
        {QStringLiteral("  Dana "), std::nullopt, QStringLiteral("Dana")},
        {QStringLiteral("Dana"), QStringLiteral("Reyes"), QStringLiteral("Dana Reyes")},
        {std::nullopt, QStringLiteral("Reyes"), QStringLiteral("Reyes")},
        {QString(), QStringLiteral(" \n"), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("Ana  Maria"), std::nullopt, QStringLiteral("Ana  Maria")},
    };
    for (const auto& [first, last, expected] : cases)
        EXPECT_EQ(CoachingSessionState::repDisplayName(first, last), expected) << text(first).toStdString();
}

TEST(SessionTexts, AutoEndReasonsReadOnlyTheExactWords) {
    using R = CoachingSessionState::AutoEndWarning::Reason;
    EXPECT_EQ(CoachingSessionState::autoEndReasonFromWire(QStringLiteral("idle")), R::Idle);
    EXPECT_EQ(CoachingSessionState::autoEndReasonFromWire(QStringLiteral("max_duration")), R::MaxDuration);
    // Wire words are matched with case, and an unknown word gives no reason instead of a default
    // one, so callers have to handle nullopt.
    EXPECT_EQ(CoachingSessionState::autoEndReasonFromWire(QStringLiteral("IDLE")), std::nullopt);
    EXPECT_EQ(CoachingSessionState::toWire(R::MaxDuration), QStringLiteral("max_duration"));
}

TEST(SessionTexts, TheCallLanguageIsGermanOnlyForDe) {
    // The rows fit a comparison of the first two letters without regard to case: "deu" counts as
    // German although no separator follows "de".
    for (const char* german : {"de", "DE", "de-AT", "de_CH", "deu"})
        EXPECT_EQ(ContentViewState::callLanguage(QString::fromLatin1(german)), GuidanceLanguage::De) << german;
    for (const char* english : {"en", "fr", "d", ""})
        EXPECT_EQ(ContentViewState::callLanguage(QString::fromLatin1(english)), GuidanceLanguage::En) << english;
}

TEST(DevBackendScenarioFormat, StepsTiedToClientActionsParseAndMalformedOnesAreRefused) {
    QString reason;
    // The line break inside the raw string is part of the input: it puts the JSON object of each
    // step on its own line.
    const auto steps = dev::parseScenario(
        R"({"at_ms": 10, "unless_action": "extend_call", "close": 1000}
{"on_action": "help_request", "after_ms": 5, "message": {"type": "x"}})",
        &reason);
    // Must be an ASSERT, because the next lines dereference the result.
    ASSERT_TRUE(steps) << reason.toStdString();
    EXPECT_EQ(steps->at(0).unlessAction, QStringLiteral("extend_call"));
    EXPECT_EQ(steps->at(1).onAction, QStringLiteral("help_request"));
    // The value of after_ms ends up in atMs as well, so onAction tells which of the two keys the
    // step was written with.
    EXPECT_EQ(steps->at(1).atMs, 5);
    // Refused in turn: an action step timed by at_ms, a step with both on_action and
    // unless_action, an unless_action that is not a string, and after_ms without an action to
    // count from.
    for (const char* bad : {R"({"on_action": "help_request", "at_ms": 5, "close": 1000})",
                            R"({"on_action": "help_request", "after_ms": 5, "unless_action": "x", "close": 1000})",
                            R"({"at_ms": 5, "unless_action": 3, "close": 1000})", R"({"after_ms": 5, "close": 1000})"})
        EXPECT_FALSE(dev::parseScenario(bad, &reason)) << bad;
    // Only shows that the scenarios are found and have content; they are not parsed here.
    for (const char* name : {"auto-end", "help", "server-end"})
        EXPECT_FALSE(shippedScenario(QString::fromLatin1(name)).isEmpty());
}
