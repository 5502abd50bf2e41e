// kmrd's command line as a value: which ports, where to listen, who may connect.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kmrd {

struct KmrdOptions {
    int moduleCom = 0; // --module COMn (required)
    int laserCom = 0;  // --laser COMn; 0 with --no-laser or neither
    quint16 port = 5025;
    QString listen = QStringLiteral("127.0.0.1");
    QStringList allow; // CIDR subnets; empty: loopback only
    QString name;      // --name, default the host name
    QString fclkFile;  // --fclk-file, else LUMAVO_FCLK_FILE
    QString db;        // --db URL; empty: LUMAVO_DB, else the default SQLite file
};

struct ParsedOptions {
    std::optional<KmrdOptions> options; // nothing: print `message` and exit with `exitCode`
    QString message;
    int exitCode = 0;
};

// arguments as main() has them, program name first.
ParsedOptions ParseKmrdOptions(const QStringList &arguments);

// "COM6" -> 6; 0 when the text is not COM1..COM30.
int ComNumber(const QString &text);

} // namespace kmrd
