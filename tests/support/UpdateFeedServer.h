#pragma once

#include <QHttpServer>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QUrl>

#include <utility>
#include <vector>

namespace tx::test {

// A real update feed server on an OS-picked loopback port; link Qt6::HttpServer.
class FeedServer {
public:
    FeedServer() {
        server.route("/feed", [this](QHttpServerResponder&& responder) {
            ++requests;
            if (answersLate)
                held.push_back(std::move(responder));
            else
                responder.write(body, "application/json", status);
        });
        server.route("/moved", [this] {
            QHttpServerResponse moved(QHttpServerResponse::StatusCode::Found);
            moved.setHeader("Location", location);
            return moved;
        });
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url(const char* path = "/feed") const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)); }

    // Answers the requests held while `answersLate`, with the feed as it is now.
    void answerHeld() {
        for (QHttpServerResponder& responder : std::exchange(held, {})) responder.write(body, "application/json", status);
    }

    QHttpServer server;
    QByteArray body = R"({"version":"2.0.1","release_page":"https://example.com/releases/2.0.1"})";
    QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
    QByteArray location;       // where /moved sends the client
    bool answersLate = false;  // holds each request until answerHeld()
    std::vector<QHttpServerResponder> held;
    quint16 port = 0;
    int requests = 0;
};

}  // namespace tx::test
