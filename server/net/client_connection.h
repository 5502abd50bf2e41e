// One client's socket and its SCPI session. Input is read only while the session can take
// it: while a command waits for the measurement, bytes stay in the socket (a small read
// buffer makes TCP hold the sender back), so a client can never make the server hoard input.
#pragma once

#include "scpi/session.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace kmrd {

class ClientConnection : public QObject {
    Q_OBJECT
public:
    // Output not yet taken by a client beyond this is dropped with -410: the client keeps
    // sending queries without reading their answers.
    static constexpr qint64 kMaxUnreadOutput = 16 << 20;

    ClientConnection(QTcpSocket *socket, const scpi::CommandTree &tree, scpi::SessionHooks hooks,
                     QObject *parent = nullptr);
    ~ClientConnection() override;

    QString peer() const { return peer_; }
    scpi::Session &session() { return session_; }
    // Takes input that came with the connection.
    void start() { readInput(); }
    // The instrument's operation changed: resume a waiting command, send what it answered.
    void operationChanged();

signals:
    void closed(kmrd::ClientConnection *connection);

private:
    void readInput();
    void flush();

    QTcpSocket *socket_;
    scpi::Session session_;
    QString peer_;
    bool closing_ = false;
};

} // namespace kmrd
