/*
 * Joins one accepted socket to a SCPI session. Bytes read from the socket are fed to the session
 * and run, and whatever output the session produced is written straight back. Reading pauses while
 * the session waits on an operation, and operationChanged resumes it once the wait ends. The
 * closed signal fires at most once, guarded by closing_, whether the socket disconnects or fails.
 */
#include "client_connection.h"

namespace kmrd {

ClientConnection::ClientConnection(QTcpSocket *socket, const scpi::CommandTree &tree,
                                   scpi::SessionHooks hooks, QObject *parent)
    : QObject(parent), socket_(socket), session_(tree, std::move(hooks)) {
    // From here the connection owns the socket, which is deleted with it.
    socket_->setParent(this);
    socket_->setReadBufferSize(64 * 1024);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    peer_ = socket_->peerAddress().toString() + ":" + QString::number(socket_->peerPort());
    session_.setLabel(peer_.toStdString());
    // The session asks for the bytes still queued for sending, so it can refuse output past
    // kMaxUnreadOutput.
    session_.setOutputLimit(kMaxUnreadOutput,
                            [this] { return static_cast<size_t>(socket_->bytesToWrite()); });
    connect(socket_, &QTcpSocket::readyRead, this, &ClientConnection::readInput);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (!closing_) {
            closing_ = true;
            emit closed(this);
        }
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // An error on a socket that stays connected does not close the connection.
        if (!closing_ && socket_->state() != QAbstractSocket::ConnectedState) {
            closing_ = true;
            emit closed(this);
        }
    });
}

ClientConnection::~ClientConnection() {
    // Signals are cut before abort, so the disconnect abort causes cannot emit closed from an
    // object being destroyed.
    socket_->disconnect(this);
    socket_->abort();
}

void ClientConnection::readInput() {
    char chunk[16 * 1024];
    // The loop ends as soon as a command waits, and the rest of the input stays in the socket.
    while (!closing_ && !session_.waiting() && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        session_.feed(chunk, static_cast<size_t>(n));
        session_.run();
        flush();
    }
}

void ClientConnection::operationChanged() {
    if (closing_)
        return;
    const bool wasWaiting = session_.waiting();
    session_.operationChanged();
    flush();
    // Reading resumes only when this call ended the wait, because input held back meanwhile raises
    // no new readyRead.
    if (wasWaiting && !session_.waiting())
        readInput();
}

void ClientConnection::flush() {
    std::string &out = session_.output();
    if (out.empty())
        return;
    socket_->write(out.data(), static_cast<qint64>(out.size()));
    // The socket keeps its own copy of written bytes, so the session's output can be emptied at
    // once.
    out.clear();
}

} // namespace kmrd
