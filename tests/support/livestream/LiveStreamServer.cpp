/*
 * Gives stream tests a running development backend, a client for it, and helpers to load scenarios
 * and start calls over plain HTTP. Backend and client are driven from the test's own event loop,
 * so the waits here spin that loop instead of blocking it.
 */
#include "LiveStreamServer.h"

#include "WaitUntil.h"

#include "LiveStream/QtWebSocketTransport.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace tx::test {

QList<dev::ScenarioStep> shippedScenario(const QString& name, int speedUp) {
    QFile file(QStringLiteral(":/dev-backend/scenarios/%1.jsonl").arg(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QString reason;
    auto steps = dev::parseScenario(file.readAll(), &reason);
    EXPECT_TRUE(steps) << reason.toStdString();
    // With a speedUp of 4, a step set for 2000 ms comes at 500 ms.
    for (auto& step : *steps) step.atMs /= speedUp;
    return steps.value_or(QList<dev::ScenarioStep>{});
}

LiveStreamServer::LiveStreamServer() {
    // The endpoint is attached before the backend listens, and the client is made after, because
    // baseUrl() holds the real port only once start() has returned.
    endpoint = dev::LiveStreamEndpoint::attach(backend);
    listening_ = backend.start(0) != 0;
    client = std::make_unique<WebSocketClient>(backend.baseUrl(), std::make_shared<QtWebSocketTransport>(), 30.0,
                                               std::make_shared<MonotonicReconnectClock>());
}

// Members are destroyed after this body, so the backend is still there while the client
// disconnects.
LiveStreamServer::~LiveStreamServer() { QCoro::waitFor(client->disconnect()); }

StartedCall startCallOn(const QUrl& baseUrl) {
    QNetworkAccessManager network;
    QNetworkRequest request(baseUrl.resolved(QUrl(QStringLiteral("/v1/calls"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + dev::DevBackendOptions{}.bearerToken.toUtf8());
    QNetworkReply* reply =
        network.post(request, QByteArray(R"({"consent_attested":true,"post_call_contract":"saved-post-call-analysis-v1"})"));
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }, 10000));
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    // A failed request or a body that is not a JSON object gives two empty strings.
    return {body.value(QLatin1StringView("call_id")).toString(), body.value(QLatin1StringView("session_token")).toString()};
}

}  // namespace tx::test
