/*
 * Turns a list of CIDR strings into address and prefix pairs, then checks peer addresses against
 * them. Parse builds a fresh list and falls back to loopback for v4 and v6 when given no entries.
 * It stops at the first bad entry. allows walks the pairs in order and stops at the first match.
 * describe writes the pairs back as space-separated text.
 */
#include "allow_list.h"

namespace kmrd {

std::optional<AllowList> AllowList::Parse(const QStringList &cidrs, QString *error) {
    AllowList list;
    QStringList entries = cidrs;
    if (entries.isEmpty())
        entries = {QStringLiteral("127.0.0.0/8"), QStringLiteral("::1/128")};
    for (const QString &raw : entries) {
        QString entry = raw.trimmed();
        if (!entry.contains('/')) {
            QHostAddress host(entry);
            if (host.isNull()) {
                if (error)
                    *error = QStringLiteral("not an address or subnet: ") + raw;
                return std::nullopt;
            }
            entry += host.protocol() == QAbstractSocket::IPv6Protocol ? "/128" : "/32";
        }
        const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
        if (subnet.first.isNull()) {
            if (error)
                *error = QStringLiteral("not an address or subnet: ") + raw;
            return std::nullopt;
        }
        // Subnets keep the order given, and allows tests them in that order.
        list.subnets_.append(subnet);
    }
    return list;
}

bool AllowList::allows(const QHostAddress &peer) const {
    // A v4 client on a dual-stack socket shows as ::ffff:a.b.c.d: judge the v4 address.
    QHostAddress address = peer;
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    // An empty list never happens after Parse, since the loopback default fills it.
    for (const auto &subnet : subnets_)
        if (address.isInSubnet(subnet))
            return true;
    return false;
}

QString AllowList::describe() const {
    QStringList parts;
    for (const auto &subnet : subnets_)
        parts << subnet.first.toString() + "/" + QString::number(subnet.second);
    return parts.join(' ');
}

} // namespace kmrd
