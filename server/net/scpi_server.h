// Listens for SCPI clients, refuses addresses outside the allow list at connect, and
// gives every accepted client its own session over the shared command tree.
#pragma once

#include "allow_list.h"
#include "client_connection.h"
#include "scpi/command_tree.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <vector>

namespace kmrd {

class ScpiServer : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &line)>;
    using HooksFor = std::function<scpi::SessionHooks(scpi::Session &)>;
    static constexpr int kMaxClients = 256;

    ScpiServer(const scpi::CommandTree &tree, HooksFor hooks, AllowList allow, Log log,
               QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return server_.serverPort(); }
    int clientCount() const { return static_cast<int>(clients_.size()); }
    // The instrument's operation changed: every client hears it.
    void operationChanged();

signals:
    // A client went away; the instrument forgets what it kept for the session.
    void sessionClosed(scpi::Session *session);

private:
    void accept();

    QTcpServer server_;
    const scpi::CommandTree &tree_;
    HooksFor hooks_;
    AllowList allow_;
    Log log_;
    std::vector<ClientConnection *> clients_;
};

} // namespace kmrd
