#pragma once

#include "DevBackend.h"
#include "LiveStreamEndpoint.h"

#include "LiveStream/WebSocketClient.h"

#include <QList>
#include <QString>

#include <memory>

namespace tx::test {

// A scenario shipped with the development backend, its times divided by `speedUp`.
QList<dev::ScenarioStep> shippedScenario(const QString& name, int speedUp = 1);

struct StartedCall {
    QString callID;
    QString token;
};

// Starts a call on the backend at `baseUrl` as the signed-in rep does: its ID
// and the stream's session token.
StartedCall startCallOn(const QUrl& baseUrl);

// The development backend with its live endpoint, listening on a free port,
// and a client of that endpoint (disconnected when the server goes).
class LiveStreamServer {
public:
    LiveStreamServer();
    ~LiveStreamServer();
    LiveStreamServer(const LiveStreamServer&) = delete;
    LiveStreamServer& operator=(const LiveStreamServer&) = delete;

    bool isListening() const { return listening_; }
    StartedCall startCall() { return startCallOn(backend.baseUrl()); }

    dev::DevBackend backend;
    dev::LiveStreamEndpoint* endpoint = nullptr;
    std::unique_ptr<WebSocketClient> client;

private:
    bool listening_ = false;
};

}  // namespace tx::test
