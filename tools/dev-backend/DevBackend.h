#pragma once

#include "DevBackendState.h"

#include <QHttpServer>
#include <QObject>

#include <functional>
#include <memory>

namespace tx::dev {

struct DevBackendOptions {
    // The bearer token the REST endpoints accept (a development value, not a secret).
    QString bearerToken = QStringLiteral("dev-session-token");
    // Seed document; empty means the seed compiled into the tool.
    QString seedPath;
};

// The local development backend: every REST endpoint of the product backend
// over in-memory state, on 127.0.0.1. Runs on the thread that made it.
// Later parts (live stream, sign-in stand-in) attach their own routes or
// socket handlers through httpServer() and read the state through state().
class DevBackend : public QObject {
    Q_OBJECT
public:
    // Throws nothing; loadError() is non-empty when the seed could not be read.
    explicit DevBackend(DevBackendOptions options = {}, QObject* parent = nullptr);
    ~DevBackend() override;

    QString loadError() const { return m_loadError; }
    // Listens on 127.0.0.1; port 0 lets the system choose. Returns the
    // actual port, or 0 when listening failed.
    quint16 start(quint16 port);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    DevBackendState& state() { return m_state; }
    QHttpServer& httpServer() { return m_server; }

    // Replaces the bearer check (the sign-in stand-in accepts the tokens it issued).
    void setTokenVerifier(std::function<bool(const QString& token)> verifier);
    std::function<bool(const QString& token)> tokenVerifier() const { return m_verifyToken; }
    bool isAuthorized(const QHttpServerRequest& request) const;

private:
    void addRoutes();

    DevBackendOptions m_options;
    DevBackendState m_state;
    QString m_loadError;
    QHttpServer m_server;
    quint16 m_port = 0;
    std::function<bool(const QString&)> m_verifyToken;
};

}  // namespace tx::dev
