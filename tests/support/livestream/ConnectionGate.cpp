/*
 * Listens on a loopback port and lets the mode in force when a client arrives decide its fate: a
 * pipe to the target port, silence, or a 503 to its first bytes. The choice is made once per
 * connection and carried out by socket signals, so the gate needs a running event loop. Each
 * client socket owns its upstream socket, so deleting the client takes its whole relay with it.
 */
#include "ConnectionGate.h"

#include <QHostAddress>

namespace tx::test {

ConnectionGate::ConnectionGate(quint16 targetPort) : m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) accept(client);
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl ConnectionGate::url() const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server.serverPort());
    return url;
}

void ConnectionGate::accept(QTcpSocket* client) {
    ++m_accepted;
    client->setParent(this);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    switch (m_mode) {
        case Mode::Forward: return relay(client);
        case Mode::Hold:
            // Reads the handshake and never answers it.
            connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
            return;
        case Mode::Refuse:
            // Waits for the client's bytes before refusing, so the 503 answers a request already
            // sent; disconnectFromHost() still flushes it before closing.
            connect(client, &QTcpSocket::readyRead, client, [client] {
                client->readAll();
                client->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
            });
            return;
    }
}

void ConnectionGate::relay(QTcpSocket* client) {
    auto* upstream = new QTcpSocket(client);
    const auto pipe = [](QTcpSocket* from, QTcpSocket* to) {
        connect(from, &QTcpSocket::readyRead, to, [from, to] {
            if (to->state() == QAbstractSocket::ConnectedState) to->write(from->readAll());
        });
        // What one end closes, the other end closes too.
        connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
    };
    pipe(client, upstream);
    pipe(upstream, client);
    // Bytes the client sent before the upstream connection opened go first.
    connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
    connect(upstream, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
    // Connecting comes last, with every handler in place. Until it succeeds, the pipe leaves early
    // client bytes unread in the client's buffer for the connected handler to send.
    upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
}

}  // namespace tx::test
