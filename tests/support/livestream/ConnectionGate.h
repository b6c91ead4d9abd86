#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tx::test {

// A TCP relay on a free local port in front of a server. It forwards each new
// connection, holds it open unanswered (a hung server or a dead network), or
// refuses its WebSocket handshake at once. The mode applies to connections
// made after it is set; those already relayed go on until either end closes.
class ConnectionGate final : public QObject {
public:
    enum class Mode { Forward, Hold, Refuse };

    explicit ConnectionGate(quint16 targetPort);

    bool isListening() const { return m_server.isListening(); }
    // The gate's address, with the scheme of the server behind it.
    QUrl url() const;
    void setMode(Mode mode) { m_mode = mode; }
    // Connections accepted so far, in every mode.
    int accepted() const { return m_accepted; }

private:
    void accept(QTcpSocket* client);
    void relay(QTcpSocket* client);

    QTcpServer m_server;
    quint16 m_targetPort;
    Mode m_mode = Mode::Forward;
    int m_accepted = 0;
};

}  // namespace tx::test
