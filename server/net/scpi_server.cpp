/*
 * Accepts TCP clients, screens each against the allow list and the client cap, and tracks the rest
 * as ClientConnection objects in clients_. Each session gets hooks from hooks_, built once the
 * session exists. When a connection reports closed, it leaves clients_, sessionClosed is emitted
 * and the object is deleted later. operationChanged forwards an instrument change to every tracked
 * client.
 */
#include "scpi_server.h"

#include <algorithm>

namespace kmrd {

ScpiServer::ScpiServer(const scpi::CommandTree &tree, HooksFor hooks, AllowList allow, Log log,
                       QObject *parent)
    : QObject(parent), tree_(tree), hooks_(std::move(hooks)), allow_(std::move(allow)),
      log_(std::move(log)) {
    // Connections that are accepted but not yet taken are capped at the same number as live
    // clients.
    server_.setMaxPendingConnections(kMaxClients);
    connect(&server_, &QTcpServer::newConnection, this, &ScpiServer::accept);
}

bool ScpiServer::listen(const QHostAddress &address, quint16 port, QString *error) {
    if (server_.listen(address, port))
        return true;
    if (error)
        *error = server_.errorString();
    return false;
}

void ScpiServer::accept() {
    // One newConnection signal may stand for several connections, so the queue is drained in full.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        const QString peer =
            socket->peerAddress().toString() + ":" + QString::number(socket->peerPort());
        const bool allowed = allow_.allows(socket->peerAddress());
        // With 256 clients live, the next one is refused with "too many clients", even if its
        // address is allowed.
        if (!allowed || clients_.size() >= static_cast<size_t>(kMaxClients)) {
            log_(QStringLiteral("client %1 refused: %2")
                     .arg(peer, allowed ? QStringLiteral("too many clients")
                                        : QStringLiteral("address not allowed")));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The connection is created with empty hooks because hooks_ needs the session, which
        // exists only inside the connection.
        auto *client = new ClientConnection(socket, tree_, scpi::SessionHooks{}, this);
        // The hooks may need the session itself (a pending power reading is kept per client).
        client->session().setHooks(hooks_(client->session()));
        clients_.push_back(client);
        log_(QStringLiteral("client %1 connected (%2 connected)").arg(peer).arg(clients_.size()));
        connect(client, &ClientConnection::closed, this, [this](ClientConnection *c) {
            clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
            emit sessionClosed(&c->session());
            // deleteLater rather than delete: closed is emitted from inside the connection's own
            // socket handlers, which are still running.
            c->deleteLater();
        });
        // Input that arrived with the connection.
        client->start();
    }
}

void ScpiServer::operationChanged() {
    // A copy: a client may close while it is told.
    const std::vector<ClientConnection *> clients = clients_;
    for (ClientConnection *c : clients)
        if (std::find(clients_.begin(), clients_.end(), c) != clients_.end())
            c->operationChanged();
}

} // namespace kmrd
