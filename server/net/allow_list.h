// Which client addresses may connect: a list of CIDR subnets, checked when a connection is
// accepted. Without a list only loopback clients are let in.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace kmrd {

class AllowList {
public:
    // Parses "10.0.0.0/8", "192.168.1.7" (one host), "::1/128". An empty list is loopback
    // only. Nothing on a bad entry, with its text in *error.
    static std::optional<AllowList> Parse(const QStringList &cidrs, QString *error);

    bool allows(const QHostAddress &peer) const;
    QString describe() const;

private:
    QList<QPair<QHostAddress, int>> subnets_;
};

} // namespace kmrd
