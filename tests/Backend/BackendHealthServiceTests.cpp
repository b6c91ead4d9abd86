/*
 * Pins down what BackendHealthService::attempt() reports for scripted HTTP answers, a local file
 * and a closed port. Success carries the version string from the body, while a failure carries a
 * text. In the scripted test one service asks one server repeatedly, with the answer swapped
 * before each attempt, and the recorded requests are checked at the end.
 */
#include "Backend/BackendHealthService.h"

#include "ScriptedHttpServer.h"
#include "ServiceTestSupport.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

TEST(BackendHealthService, EachAnswerBecomesOneResult) {
    struct Case {
        ScriptedAnswer answer;
        BackendHealthResult expected;
    };
    const auto unreachable = BackendHealthResult::failure(QStringLiteral("Server unreachable"));
    // The status is judged before the body, so 503 names itself although its body would pass. A
    // 204, or a 200 without a string version, gets the same text as a hang or a dropped
    // connection.
    const Case cases[] = {
        {{200, R"({"status":"ok","version":"1.4.2"})"}, BackendHealthResult::success("1.4.2")},
        {{200, R"({"status":"degraded","version":"1.4.2","extra":true})"}, BackendHealthResult::success("1.4.2")},
        {{200, {}}, unreachable},
        {{200, "not json"}, unreachable},
        {{200, R"({"status":"ok"})"}, unreachable},
        {{200, R"({"status":"ok","version":7})"}, unreachable},
        {{204, {}}, unreachable},
        {{503, R"({"status":"ok","version":"1"})"}, BackendHealthResult::failure("Server answered HTTP 503")},
        {{404, {}}, BackendHealthResult::failure("Server answered HTTP 404")},
        {{.hang = true}, unreachable},
        {{.dropConnection = true}, unreachable},
    };
    QNetworkAccessManager nam;
    ScriptedHttpServer server;
    RecordingTimeouts timeouts;
    timeouts.applied = 1s;  // short for the silent server, long enough for a loaded machine
    BackendHealthService health(server.baseUrl(QStringLiteral("/api")), &nam, 2s, timeouts.policy());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.body.toStdString());
        server.answerAlways(c.answer);
        EXPECT_EQ(QCoro::waitFor(health.attempt()), c.expected);
    }
    for (const RecordedRequest& request : server.requests()) {
        EXPECT_EQ(request.requestLine, "GET /api/healthz HTTP/1.1");
        EXPECT_FALSE(request.headers.contains("authorization"));
        EXPECT_FALSE(request.headers.contains("content-type"));
    }
    // nominal records the time-out the service asked for, here 5 s, although the 1 s set in
    // applied is what ran.
    EXPECT_EQ(timeouts.nominal->front(), 5s);
}

TEST(BackendHealthService, AnAnswerThatIsNotHttpIsStatusZero) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("healthz")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"status":"ok","version":"1"})");
    file.close();
    QNetworkAccessManager nam;
    // A file URL is answered without an HTTP status, which is reported as 0 although the body is a
    // valid health answer.
    BackendHealthService health(QUrl::fromLocalFile(dir.path()), &nam);
    EXPECT_EQ(QCoro::waitFor(health.attempt()), BackendHealthResult::failure("Server answered HTTP 0"));
}

TEST(BackendHealthService, UnreachableServer) {
    QTcpServer closed;
    // Port 0 lets the system pick a free port; closing the listener leaves a number on which
    // nothing accepts connections.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    QNetworkAccessManager nam;
    BackendHealthService health(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), &nam);
    EXPECT_EQ(QCoro::waitFor(health.attempt()), BackendHealthResult::failure("Server unreachable"));
}

}  // namespace
