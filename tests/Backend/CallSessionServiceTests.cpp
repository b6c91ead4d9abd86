/*
 * Runs CallSessionService against a scripted local HTTP server and checks both directions: the
 * exact request line, headers, body and time-out going out, and the result or error made from the
 * answer coming back. A table of operations feeds the tests for the exact request and for the
 * missing token. The other tests set an answer, run one or more operations and compare the
 * outcome, often flattened to text by outcomeOf. Services are handed a pointer to the fixture's
 * network manager, so they must not outlive the fixture.
 */
#include "ScriptedHttpServer.h"
#include "ServiceTestSupport.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

// QUuid keeps no letter case, so the spelling here does not reach the wire. The service picks the
// case by place: upper case for script_id and for both ids of requestAnalysis, lower case in the
// path of fetchScriptRuntimeContext.
const QUuid kScript = QUuid::fromString(QStringLiteral("0F4A1C2E-7B3D-4E5F-8A9B-1C2D3E4F5A6B"));
const QUuid kCall = QUuid::fromString(QStringLiteral("5f0c6a2e-9d1b-4c3a-8e7f-112233445566"));
const QUuid kRequest = QUuid::fromString(QStringLiteral("7a8b9c0d-1e2f-4a3b-9c4d-5e6f7a8b9c0d"));

// One operation of the client with the request it must put on the wire.
struct Operation {
    const char* name;
    // Blocks until the operation has finished and returns its outcome as text, which lets
    // operations with different result types share one table.
    std::function<QString(CallSessionService&)> run;
    QByteArray requestLine;          // relative to a base URL whose path is /api
    // No value means that neither a body nor a content type may be sent, which differs from the
    // body "{}" of createPreFlight without a fingerprint.
    std::optional<QByteArray> body;  // with "Content-Type: application/json"
    // The time-out the service has to ask for, compared with the recorded nominal value and not
    // with the time that really passes.
    std::chrono::milliseconds timeout;
};

std::vector<Operation> allOperations() {
    // The table's lambda takes a copy of this, because the returned table outlives the function.
    // Optional fields left unset here, such as the attendee's address, must be absent from the
    // expected body.
    CreateBookedAppointmentRequest booking;
    booking.kind = QStringLiteral("demo");
    // The zone is 3600 seconds ahead of UTC, so 15:30:00.400 has to arrive as 14:30:00Z: converted
    // to UTC, with the fraction of a second dropped.
    booking.start = QDateTime(QDate(2026, 3, 5), QTime(15, 30, 0, 400), QTimeZone(3600));
    booking.sendInvite = true;
    // Bodies are compared byte for byte, so their keys stand in the alphabetical order in which
    // QJsonObject writes them. Identifiers are escaped as one path segment: "a/b?c#d%" becomes
    // a%2Fb%3Fc%23d%25. In the query a slash stays as it is, but a plus becomes %2B, since many
    // servers read a bare plus as a space.
    return {
        {"startCall without script", [](auto& s) { return outcomeOf(QCoro::waitFor(s.startCall(std::nullopt, true))); },
         "POST /api/v1/calls HTTP/1.1", R"({"consent_attested":true,"post_call_contract":"saved-post-call-analysis-v1"})", 60s},
        {"startCall with script", [](auto& s) { return outcomeOf(QCoro::waitFor(s.startCall(kScript, false))); },
         "POST /api/v1/calls HTTP/1.1",
         R"({"consent_attested":false,"post_call_contract":"saved-post-call-analysis-v1","script_id":"0F4A1C2E-7B3D-4E5F-8A9B-1C2D3E4F5A6B"})",
         60s},
        {"endCall", [](auto& s) { return outcomeOf(QCoro::waitFor(s.endCall(QStringLiteral("c-1")))); },
         "POST /api/v1/calls/c-1/end HTTP/1.1", std::nullopt, 10s},
        {"createPreFlight", [](auto& s) { return outcomeOf(QCoro::waitFor(s.createPreFlight(QStringLiteral("fp")))); },
         "POST /api/v1/pre-flight HTTP/1.1", R"({"device_fingerprint":"fp"})", 10s},
        {"createPreFlight without fingerprint",
         [](auto& s) { return outcomeOf(QCoro::waitFor(s.createPreFlight(std::nullopt))); }, "POST /api/v1/pre-flight HTTP/1.1",
         "{}", 10s},
        {"getLatestPreFlight", [](auto& s) { return outcomeOf(QCoro::waitFor(s.getLatestPreFlight(QStringLiteral("seat 1")))); },
         "GET /api/v1/seats/seat%201/pre-flight/latest HTTP/1.1", std::nullopt, 60s},
        {"getSeatMe", [](auto& s) { return outcomeOf(QCoro::waitFor(s.getSeatMe())); }, "GET /api/v1/seats/me HTTP/1.1",
         std::nullopt, 60s},
        {"getCredits", [](auto& s) { return outcomeOf(QCoro::waitFor(s.getCredits(QStringLiteral("abc")))); },
         "GET /api/v1/seats/abc/credits HTTP/1.1", std::nullopt, 60s},
        {"fetchCallHistory", [](auto& s) { return outcomeOf(QCoro::waitFor(s.fetchCallHistory(5))); },
         "GET /api/v1/dashboard/user/call-history?limit=5 HTTP/1.1", std::nullopt, 60s},
        {"fetchTodayStats", [](auto& s) { return outcomeOf(QCoro::waitFor(s.fetchTodayStats(QStringLiteral("Etc/GMT+5")))); },
         "GET /api/v1/dashboard/user/today?tz=Etc/GMT%2B5 HTTP/1.1", std::nullopt, 60s},
        {"fetchTodayStats with query delimiters",
         [](auto& s) { return outcomeOf(QCoro::waitFor(s.fetchTodayStats(QStringLiteral("a b&c=d#e%f")))); },
         "GET /api/v1/dashboard/user/today?tz=a%20b%26c%3Dd%23e%25f HTTP/1.1", std::nullopt, 60s},
        {"listScripts", [](auto& s) { return outcomeOf(QCoro::waitFor(s.listScripts(50, 0))); },
         "GET /api/v1/scripts?limit=50&offset=0 HTTP/1.1", std::nullopt, 60s},
        {"fetchScriptRuntimeContext", [](auto& s) { return outcomeOf(QCoro::waitFor(s.fetchScriptRuntimeContext(kScript))); },
         "GET /api/v1/scripts/0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b HTTP/1.1", std::nullopt, 60s},
        {"requestAnalysis", [](auto& s) { return outcomeOf(QCoro::waitFor(s.requestAnalysis(kCall, kRequest))); },
         "POST /api/v1/calls/5F0C6A2E-9D1B-4C3A-8E7F-112233445566/analysis HTTP/1.1",
         R"({"request_id":"7A8B9C0D-1E2F-4A3B-9C4D-5E6F7A8B9C0D"})", 15s},
        {"listBookedAppointments", [](auto& s) { return outcomeOf(QCoro::waitFor(s.listBookedAppointments())); },
         "GET /api/v1/appointments HTTP/1.1", std::nullopt, 60s},
        {"createBookedAppointment", [booking](auto& s) { return outcomeOf(QCoro::waitFor(s.createBookedAppointment(booking))); },
         "POST /api/v1/appointments HTTP/1.1", R"({"kind":"demo","send_invite":true,"start":"2026-03-05T14:30:00Z"})", 60s},
        {"fetchProposedAppointment",
         [](auto& s) { return outcomeOf(QCoro::waitFor(s.fetchProposedAppointment(QStringLiteral("a/b?c#d%")))); },
         "GET /api/v1/calls/a%2Fb%3Fc%23d%25/proposed-appointment HTTP/1.1", std::nullopt, 60s},
        {"getConsentPolicy", [](auto& s) { return outcomeOf(QCoro::waitFor(s.getConsentPolicy())); },
         "GET /api/v1/organization/consent-policy HTTP/1.1", std::nullopt, 60s},
        {"validateCalcomKey", [](auto& s) { return outcomeOf(QCoro::waitFor(s.validateCalcomKey(QStringLiteral(" k ")))); },
         "POST /api/v1/me/calcom/validate HTTP/1.1", R"({"api_key":" k "})", 60s},
        {"saveCalcomConnection",
         [](auto& s) { return outcomeOf(QCoro::waitFor(s.saveCalcomConnection(QStringLiteral("k"), 101))); },
         "PUT /api/v1/me/calcom/connection HTTP/1.1", R"({"api_key":"k","event_type_id":101})", 60s},
        {"fetchCalcomConnection", [](auto& s) { return outcomeOf(QCoro::waitFor(s.fetchCalcomConnection())); },
         "GET /api/v1/me/calcom/connection HTTP/1.1", std::nullopt, 60s},
        {"disconnectCalcom", [](auto& s) { return outcomeOf(QCoro::waitFor(s.disconnectCalcom())); },
         "DELETE /api/v1/me/calcom/connection HTTP/1.1", std::nullopt, 60s},
    };
}

// GoogleTest builds a new fixture for each test, so request and connection counts start at zero
// and no scripted answer carries over.
class CallSessionServiceTest : public ::testing::Test {
protected:
    // A token of std::nullopt stands for having no token, while an empty string is a token that
    // gets sent. Without a base path the requests start directly at /v1. Tests that need another
    // time limit set timeouts.applied before they call this.
    CallSessionService makeService(std::optional<QString> token = QStringLiteral("tok-123"), QString basePath = {}) {
        return CallSessionService(server.baseUrl(basePath), fixedToken(token), &nam, timeouts.policy());
    }

    QNetworkAccessManager nam;
    ScriptedHttpServer server;
    RecordingTimeouts timeouts;
};

TEST_F(CallSessionServiceTest, EveryOperationSendsItsExactRequest) {
    server.answerAlways({500, "down"});
    // The trailing slash must not be doubled: the expected lines start with /api/v1, not /api//v1.
    auto service = makeService(QStringLiteral("tok-123"), QStringLiteral("/api/"));
    for (const Operation& op : allOperations()) {
        SCOPED_TRACE(op.name);
        // Counting from here shows that the operation sent exactly one request, so a 500 answer
        // does not lead to a second try.
        const qsizetype before = server.requests().size();
        // Emptied for each operation, because the check at the end of the loop expects the list to
        // hold this operation's time-out alone.
        timeouts.nominal->clear();
        // The outcome is dropped on purpose of this test: with a 500 the operations fail, but the
        // request they sent is what gets compared.
        op.run(service);
        // Stops the test on a wrong count, as constLast() below would otherwise read an empty list
        // or an earlier operation's request.
        ASSERT_EQ(server.requests().size(), before + 1);
        const RecordedRequest& request = server.requests().constLast();
        EXPECT_EQ(request.requestLine, op.requestLine);
        EXPECT_EQ(request.headers.value("authorization"), "Bearer tok-123");
        EXPECT_EQ(request.headers.contains("content-type"), op.body.has_value());
        if (op.body) {
            EXPECT_EQ(request.headers.value("content-type"), "application/json");
            EXPECT_EQ(request.body, *op.body);
        } else {
            EXPECT_TRUE(request.body.isEmpty());
        }
        EXPECT_EQ(*timeouts.nominal, std::vector<std::chrono::milliseconds>{op.timeout});
    }
}

// The token is checked before the URL is built. With a token, getCredits("..") fails with
// invalidWSURL, as a later test shows; without one the missing token is reported first.
TEST_F(CallSessionServiceTest, WithoutATokenNothingIsSent) {
    auto service = makeService(std::nullopt);
    for (const Operation& op : allOperations()) {
        SCOPED_TRACE(op.name);
        EXPECT_EQ(op.run(service), "missingClerkJWT");
    }
    // Also when the URL could not have been formed.
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getCredits(QStringLiteral("..")))), "missingClerkJWT");
    // A token that would end the header line is no token: no header is smuggled in.
    for (const char* broken : {"tok\r\nX-Injected: 1", "tok\n", "tok\x7f"}) {
        // The three values hold a CR LF pair, a lone line feed and the control character 0x7f.
        // They are treated like a missing token on a general call and on a calendar call, although
        // the two kinds have different error types.
        auto smuggler = makeService(QString::fromLatin1(broken));
        EXPECT_EQ(outcomeOf(QCoro::waitFor(smuggler.getSeatMe())), "missingClerkJWT");
        EXPECT_EQ(outcomeOf(QCoro::waitFor(smuggler.fetchCalcomConnection())), "missingClerkJWT");
    }
    // Counting connections is stricter than counting requests: not even a socket may have been
    // opened.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(CallSessionServiceTest, AnEmptyTokenIsSentAsIs) {
    server.answerAlways({204, {}});
    // A null QString still fills the optional, so this is a token of length zero and not a missing
    // one. The header then ends right after "Bearer ".
    auto service = makeService(QString());
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.endCall(QStringLiteral("c")))), "ok");
    EXPECT_EQ(server.requests().at(0).headers.value("authorization"), "Bearer ");
    EXPECT_EQ(server.requests().at(0).requestLine, "POST /v1/calls/c/end HTTP/1.1");
}

// Dot segments are resolved away in a URL: /v1/seats/../credits would turn into /v1/credits,
// another resource. An empty id would leave a double slash. Such ids cannot be rescued by
// escaping, whereas "a/b?c#d%" in the operations table can and is sent.
TEST_F(CallSessionServiceTest, IdentifiersThatAreNoSegmentAreRefusedBeforeSending) {
    auto service = makeService();
    // The error names the base URL, not the refused identifier, so the expected text is built from
    // the server's own address.
    const QString base = server.baseUrl().toString(QUrl::FullyEncoded);
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getCredits(QStringLiteral("..")))), "invalidWSURL(" + base + ")");
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.endCall(QStringLiteral(".")))), "invalidWSURL(" + base + ")");
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.fetchProposedAppointment(QString()))), "invalidWSURL(" + base + ")");
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(CallSessionServiceTest, StatusAndBodyMapToResultsAndErrors) {
    // The additional key "extra" must be ignored by the decoder, so that a backend may add fields.
    const QByteArray seat = R"({"role":"rep","organization_id":"o","seat_id":"s","is_superadmin":false,"extra":1})";
    struct Case {
        int status;
        QByteArray body;
        QString seatOutcome;
        QString endCallOutcome;
    };
    // Both ends of the 2xx range are success and 300 is not. endCall ignores the body of a
    // success, which is why 204 and "garbage" are fine for it, while getSeatMe has to decode them
    // and fails. The three bytes in the 500 row are not valid UTF-8 and are reported like an empty
    // body.
    const Case cases[] = {
        {200, seat, "ok", "ok"},
        {299, seat, "ok", "ok"},
        {204, {}, "decodeFailed(invalid JSON)", "ok"},
        {200, "garbage", "decodeFailed(invalid JSON)", "ok"},
        {300, "moved", "http(status: 300, message: moved)", "http(status: 300, message: moved)"},
        {404, {}, "http(status: 404, message: <empty body>)", "http(status: 404, message: <empty body>)"},
        {500, "\xff\xfe\xfd", "http(status: 500, message: <empty body>)", "http(status: 500, message: <empty body>)"},
        {422, R"({"code":"x","detail":"y"})", R"(http(status: 422, message: {"code":"x","detail":"y"}))",
         R"(http(status: 422, message: {"code":"x","detail":"y"}))"},
    };
    auto service = makeService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.answerAlways({c.status, c.body});
        EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getSeatMe())), c.seatOutcome);
        EXPECT_EQ(outcomeOf(QCoro::waitFor(service.endCall(QStringLiteral("c")))), c.endCallOutcome);
    }
}

TEST_F(CallSessionServiceTest, StartCallTellsRefusalsApart) {
    struct Case {
        int status;
        QByteArray body;
        QString outcome;
    };
    // A refusal becomes a backend error only if code and detail are both strings; otherwise the
    // raw body is kept in an http error. In a 201 answer the expiry must be present as a string,
    // but its content is not parsed, so "soon" passes. An empty ws_url is refused.
    const Case cases[] = {
        {402, R"({"code":"credits_depleted","detail":"No credits left."})",
         "backend(status: 402, code: credits_depleted, detail: No credits left.)"},
        {402, R"({"code":"credits_depleted"})", R"(http(status: 402, message: {"code":"credits_depleted"}))"},
        {403, R"({"code":1,"detail":"x"})", R"(http(status: 403, message: {"code":1,"detail":"x"}))"},
        {201, R"({"call_id":"c","ws_url":"","session_token":"t","session_token_expires_at":"x"})", "invalidWSURL()"},
        {201, R"({"call_id":"c","ws_url":"ws://h/s","session_token":"t"})",
         "decodeFailed(key 'session_token_expires_at': missing string)"},
        {201, R"({"call_id":"c","ws_url":"ws://h/s","session_token":"t","session_token_expires_at":"soon"})", "ok"},
    };
    auto service = makeService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        server.answerAlways({c.status, c.body});
        EXPECT_EQ(outcomeOf(QCoro::waitFor(service.startCall(std::nullopt, true))), c.outcome);
    }
    // The last row's answer is still in place, so this call succeeds again and its fields can be
    // compared.
    const auto info = QCoro::waitFor(service.startCall(std::nullopt, true));
    EXPECT_EQ(*info, (CallSessionInfo{"c", QUrl("ws://h/s"), "t"}));
}

// Two layers have to be told apart: the outer result says whether the call worked, the inner
// optional whether there is a record. JSON null is a successful call without a record, but an
// empty body is a decoding failure.
TEST_F(CallSessionServiceTest, LatestPreFlightMayBeNull) {
    auto service = makeService();
    server.answerAlways({200, "null"});
    EXPECT_EQ(*QCoro::waitFor(service.getLatestPreFlight(QStringLiteral("s"))), std::nullopt);
    server.answerAlways({200, {}});
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getLatestPreFlight(QStringLiteral("s")))), "decodeFailed(invalid JSON)");
    server.answerAlways({200, R"({"id":"r","status":"passed","completed_at":"2025-03-01T10:15:30.123Z"})"});
    const auto latest = QCoro::waitFor(service.getLatestPreFlight(QStringLiteral("s")));
    ASSERT_TRUE(latest && *latest);
    // The fraction .123 must survive as 123 milliseconds, in contrast to the booking start, which
    // is sent without one.
    EXPECT_EQ((*latest)->completedAt, QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30, 123), Qt::UTC));
}

TEST_F(CallSessionServiceTest, AnalysisAndCalendarRefusalsGoThroughTheirOwnMappings) {
    auto service = makeService();
    server.answerAlways({409, R"({"code":"not_eligible","reason":"in_progress"})"});
    // This 409 is a result and not an error: the reason is handed on as a value. The 401 that
    // follows becomes an ordinary http error from the same method.
    EXPECT_EQ(*QCoro::waitFor(service.requestAnalysis(kCall, kRequest)), AnalysisRequestResult::notEligible("in_progress"));
    server.answerAlways({401, "who"});
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.requestAnalysis(kCall, kRequest))), "http(status: 401, message: who)");
    server.answerAlways({422, R"({"code":"calcom_invalid_key"})"});
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.validateCalcomKey("k"))), "invalidKey");
    server.answerAlways({200, R"({"event_types":[{"event_type_id":1,"name":"n"}]})"});
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.validateCalcomKey("k"))),
              "decodeFailed(event_types[0]: key 'slug': missing string)");
    // Disconnecting needs only a success status, so a body that is not JSON does no harm.
    server.answerAlways({200, "anything"});
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.disconnectCalcom())), "ok");
}

TEST_F(CallSessionServiceTest, TransportFailuresKeepTheirKind) {
    server.answerAlways({.hang = true});
    timeouts.applied = 50ms;
    auto service = makeService();

    // The same silent server is asked through two error types, the general one and the calendar
    // one; both must hand on the transport failure with its kind.
    const auto timedOut = QCoro::waitFor(service.endCall(QStringLiteral("c")));
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(std::get<TransportError>(timedOut.error()).kind, TransportError::Kind::TimedOut);
    const auto calcomTimedOut = QCoro::waitFor(service.fetchCalcomConnection());
    EXPECT_EQ(std::get<TransportError>(calcomTimedOut.error()).kind, TransportError::Kind::TimedOut);

    // Raised well above the 50 ms after which the token is cancelled; with the earlier limit the
    // time-out could win the race and hide the cancellation.
    timeouts.applied = 5000ms;
    auto slow = makeService();
    CancelToken cancel;
    // The lambda holds a copy of the token, and cancelling the copy has to reach the request that
    // got the original. The timer can fire because waitFor runs an event loop while it waits.
    QTimer::singleShot(50ms, [cancel] { cancel.cancel(); });
    const auto cancelled = QCoro::waitFor(slow.getSeatMe(cancel));
    EXPECT_EQ(std::get<TransportError>(cancelled.error()).kind, TransportError::Kind::Cancelled);

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    // Nothing listens on the port after close(), so the connection is refused at once and no short
    // time-out has to be passed in.
    CallSessionService nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), fixedToken("t"), &nam);
    const auto refused = QCoro::waitFor(nowhere.getSeatMe());
    EXPECT_EQ(std::get<TransportError>(refused.error()).kind, TransportError::Kind::NoConnection);
}

TEST_F(CallSessionServiceTest, AnAnswerTricklingInEndsAtTheTimeOutOfTheWholeRequest) {
    // One byte a second would keep a progress timer alive for half a minute.
    server.answerAlways({.status = 200, .body = QByteArray(30, 'x'), .trickle = 1s});
    timeouts.applied = 2500ms;
    auto service = makeService();
    QElapsedTimer elapsed;
    elapsed.start();
    const auto answer = QCoro::waitFor(service.getSeatMe());
    ASSERT_FALSE(answer);
    EXPECT_EQ(std::get<TransportError>(answer.error()).kind, TransportError::Kind::TimedOut);
    // The bound lies between the two possible endings: 2.5 s if the limit covers the whole
    // request, about 30 s if arriving bytes kept it alive. The wide gap leaves room for a slow
    // machine.
    EXPECT_LT(elapsed.elapsed(), 20'000);
}

TEST_F(CallSessionServiceTest, ARequestWithABodyIsSentOnceEvenWhenTheConnectionDrops) {
    server.answerAlways({.dropConnection = true});
    auto service = makeService();
    const auto started = QCoro::waitFor(service.startCall(std::nullopt, true));
    ASSERT_FALSE(started);
    EXPECT_EQ(std::get<TransportError>(started.error()).kind, TransportError::Kind::NoConnection);
    const auto saved = QCoro::waitFor(service.saveCalcomConnection(QStringLiteral("k"), 1));
    EXPECT_EQ(std::get<TransportError>(saved.error()).kind, TransportError::Kind::NoConnection);
    // One POST from startCall and one PUT from saveCalcomConnection; a third entry would mean that
    // a change was sent to the backend twice.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(CallSessionServiceTest, RedirectsStayWithinTheOrigin) {
    ScriptedHttpServer elsewhere;
    elsewhere.answerAlways({200, "{}"});
    // Another port is another origin, even on the same machine. The redirect is therefore not
    // followed and comes back as a plain 302 with its body, so the bearer token does not travel
    // there.
    const QByteArray foreign = "http://localhost:" + QByteArray::number(elsewhere.port()) + "/v1/seats/me";
    server.answerAlways({302, "moved", {{"Location", foreign}}});
    auto service = makeService();
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getSeatMe())), "http(status: 302, message: moved)");
    EXPECT_EQ(elsewhere.connectionCount(), 0);
}

TEST_F(CallSessionServiceTest, ASameOriginRedirectReachesTheServerOncePerHop) {
    // The script below captures this by reference, so it has to live as long as that script
    // answers.
    const QByteArray seat = R"({"role":"rep","organization_id":"o","seat_id":"s","is_superadmin":false})";
    // Kept-alive connections, as the development backend's.
    server.setScript([&](const RecordedRequest& r) -> ScriptedAnswer {
        if (r.target() == "/v1/seats/me")
            return {.status = 302, .body = "moved", .headers = {{"Location", "/v1/seats/here"}}, .keepAlive = true};
        return {.status = 200, .body = seat, .keepAlive = true};
    });
    auto service = makeService();
    // Repeated on one service so that later rounds can meet connections kept open by earlier ones;
    // each round must still add exactly two requests.
    for (int run = 0; run < 16; ++run) {
        SCOPED_TRACE(run);
        const qsizetype before = server.requests().size();
        EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getSeatMe())), "ok");
        QByteArrayList targets;
        // Collected only to show in the failure message which requests arrived when the count is
        // wrong.
        for (qsizetype i = before; i < server.requests().size(); ++i) targets.append(server.requests().at(i).requestLine);
        ASSERT_EQ(server.requests().size(), before + 2) << targets.join(", ").toStdString();
        EXPECT_EQ(server.requests().at(before).target(), "/v1/seats/me");
        EXPECT_EQ(server.requests().at(before + 1).target(), "/v1/seats/here");
        EXPECT_EQ(server.requests().at(before + 1).headers.value("authorization"), "Bearer tok-123");
    }
    // A loop ends; a redirected POST is not sent again.
    server.answerAlways({.status = 307, .headers = {{"Location", "/v1/calls"}}, .keepAlive = true});
    const qsizetype before = server.requests().size();
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getSeatMe())), "transport(failed: too many redirects)");
    // The first request plus ten followed redirects make 11; the next redirect ends the chain with
    // an error instead of a request.
    EXPECT_EQ(server.requests().size(), before + 11);
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.startCall(std::nullopt, true))), "http(status: 307, message: <empty body>)");
    // The POST adds a single request to the 11 before it, and its 307 is handed back as an http
    // error.
    EXPECT_EQ(server.requests().size(), before + 12);
}

TEST_F(CallSessionServiceTest, OversizedAnswersAreCutOffAsTheirOwnTransportFailure) {
    // One byte over the limit is the smallest body that has to be refused.
    const QByteArray overCap(kMaxAnswerBytes + 1, 'x');
    // The first row declares 2^30 bytes but sends two, so the refusal has to come from the
    // declared length. The unannounced rows must be caught while the body is being read. Error
    // statuses get no exception: the size failure replaces the http error.
    const std::pair<const char*, ScriptedAnswer> cases[] = {
        {"announced", {.status = 200, .body = "{}", .declaredLength = qint64(1) << 30}},
        {"unannounced", {.status = 200, .body = overCap, .declaredLength = -1}},
        {"unannounced error body", {.status = 500, .body = overCap, .declaredLength = -1}},
        {"announced error body", {.status = 500, .body = overCap}},
    };
    auto service = makeService();
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        server.answerAlways(answer);
        const auto seat = QCoro::waitFor(service.getSeatMe());
        ASSERT_FALSE(seat);
        // Checked before std::get, which would throw if the error held another alternative.
        ASSERT_TRUE(std::holds_alternative<TransportError>(seat.error()));
        EXPECT_EQ(std::get<TransportError>(seat.error()).kind, TransportError::Kind::TooLarge);
        EXPECT_EQ(outcomeOf(QCoro::waitFor(service.fetchCalcomConnection())), "transport(tooLarge)");
    }
    // At the cap the body is still read whole.
    server.answerAlways({.status = 200, .body = QByteArray(kMaxAnswerBytes, ' '), .declaredLength = -1});
    // A body of exactly the limit, all spaces, is read and then fails as JSON. That decoding
    // error, in place of tooLarge, shows that the limit itself is still allowed.
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getSeatMe())), "decodeFailed(invalid JSON)");
}

TEST_F(CallSessionServiceTest, AnErrorBodyKeptAsMessageIsCutToItsStart) {
    auto service = makeService();
    server.answerAlways({500, QByteArray(100'000, 'e')});
    const auto plain = QCoro::waitFor(service.endCall(QStringLiteral("c")));
    // The ellipsis comes on top of the limit, so the message is one character longer than the kept
    // text.
    EXPECT_EQ(std::get<CallSessionServiceError>(plain.error()).message, QString(kMaxBodyMessageBytes, u'e') + u'…');
    // Two-byte characters: the cut never splits one.
    server.answerAlways({500, QString(3000, u'é').toUtf8()});
    const auto accented = QCoro::waitFor(service.endCall(QStringLiteral("c")));
    // The limit counts UTF-8 bytes: é takes two, so half as many characters are kept.
    EXPECT_EQ(std::get<CallSessionServiceError>(accented.error()).message, QString(kMaxBodyMessageBytes / 2, u'é') + u'…');
    server.answerAlways({503, QByteArray(100'000, 'e')});
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.disconnectCalcom())), "unavailable");
    server.answerAlways({418, QByteArray(100'000, 'e')});
    const auto calcom = QCoro::waitFor(service.disconnectCalcom());
    // 418 has no meaning of its own for the calendar calls, so the body is kept and cut, unlike
    // the 503 above. The letter e is one byte and one character, hence the limit plus one for the
    // ellipsis.
    EXPECT_EQ(std::get<CalcomConnectionError>(calcom.error()).message.size(), kMaxBodyMessageBytes + 1);
}

TEST_F(CallSessionServiceTest, ConcurrentOperationsDoNotMix) {
    server.setScript([](const RecordedRequest& r) -> ScriptedAnswer {
        if (r.target() == "/v1/seats/me")
            return {200, R"({"role":"rep","organization_id":"o","seat_id":"s1","is_superadmin":true})"};
        return {200, R"({"status":"set","allowed_bases":[]})"};
    });
    auto service = makeService();
    // A QCoro task starts running when it is called, so both requests are under way before either
    // is awaited. They are then awaited in the opposite order, and each must still get the answer
    // for its own path.
    auto seat = service.getSeatMe();
    auto policy = service.getConsentPolicy();
    // Tasks can be moved but not copied, so they are handed over to waitFor.
    const auto policyResult = QCoro::waitFor(std::move(policy));
    const auto seatResult = QCoro::waitFor(std::move(seat));
    EXPECT_EQ(seatResult->seatID, "s1");
    EXPECT_EQ(policyResult->status, "set");
}

}  // namespace
