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

// The development backend with its live endpoint, listening on a free port,
// and a client of that endpoint (disconnected when the server goes).
class LiveStreamServer {
public:
    struct StartedCall {
        QString callID;
        QString token;
    };

    LiveStreamServer();
    ~LiveStreamServer();
    LiveStreamServer(const LiveStreamServer&) = delete;
    LiveStreamServer& operator=(const LiveStreamServer&) = delete;

    bool isListening() const { return listening_; }
    // Starts a call as the signed-in rep does: its ID and the stream's session token.
    StartedCall startCall();

    dev::DevBackend backend;
    dev::LiveStreamEndpoint* endpoint = nullptr;
    std::unique_ptr<WebSocketClient> client;

private:
    bool listening_ = false;
};

}  // namespace tx::test
