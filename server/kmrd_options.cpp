/*
 * Turns kmrd's argument list into KmrdOptions, or into a message with an exit code. Qt's parser
 * handles syntax, help and version. The code then checks, in order, positional arguments, the
 * module and laser ports, and the TCP port, and splits the allow list. It stops at the first error
 * and appends the help text. Help and version leave options empty with exit code 0, so the caller
 * just prints and exits.
 */
#include "kmrd_options.h"

#include <QCommandLineParser>
#include <QHostInfo>
#include <QRegularExpression>

namespace kmrd {

int ComNumber(const QString &text) {
    // Anchored and case-insensitive after trimming, so " com6 " matches while "COM6x" and "COM123"
    // do not.
    static const QRegularExpression re(QStringLiteral("^COM([0-9]{1,2})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    const int n = m.captured(1).toInt();
    // COM0 and COM31 match the pattern yet give 0, the same as text that does not match.
    return n >= 1 && n <= 30 ? n : 0;
}

ParsedOptions ParseKmrdOptions(const QStringList &arguments) {
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("SCPI server for one Lumavo station (an analyzer module and optionally a "
                       "laser) over raw TCP."));
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    // No default value, so a missing --module is caught below with its own message.
    const QCommandLineOption module(QStringLiteral("module"), "Analyzer module port.", "COMn");
    const QCommandLineOption laser(QStringLiteral("laser"), "Laser port.", "COMn");
    const QCommandLineOption noLaser(QStringLiteral("no-laser"), "Run without a laser.");
    // The default "5025" is text and goes through the same range check as a given value.
    const QCommandLineOption port(QStringLiteral("port"), "TCP port (0: any free port).", "PORT",
                                  "5025");
    const QCommandLineOption listen(QStringLiteral("listen"), "Address to listen on.", "ADDR",
                                    "127.0.0.1");
    const QCommandLineOption allow(QStringLiteral("allow"),
                                   "Client subnets allowed to connect (repeat or separate with "
                                   "commas); default loopback only.",
                                   "CIDR");
    const QCommandLineOption name(QStringLiteral("name"),
                                  "Station name for logs, SYSTem:NAME? and stored results.",
                                  "STATION");
    const QCommandLineOption fclk(QStringLiteral("fclk-file"),
                                  "Frequency-clock file offered when the library asks for one.",
                                  "FILE");
    const QCommandLineOption db(QStringLiteral("db"),
                                "Results store: postgresql://... or a SQLite file; default "
                                "LUMAVO_DB, else $XDG_DATA_HOME/lumavo/results.db.",
                                "URL");
    p.addOptions({module, laser, noLaser, port, listen, allow, name, fclk, db});

    ParsedOptions out;
    // Unknown options or a missing option value give the parser's error plus the help text, with
    // exit code 2.
    if (!p.parse(arguments)) {
        out.message = p.errorText() + "\n\n" + p.helpText();
        out.exitCode = 2;
        return out;
    }
    if (p.isSet(help)) {
        out.message = p.helpText();
        return out;
    }
    if (p.isSet(version)) {
        out.message = QStringLiteral("kmrd ") + QCoreApplication::applicationVersion();
        return out;
    }
    // Every later error takes this path: message plus help, exit code 2, options left empty.
    auto fail = [&](const QString &why) {
        out.message = why + "\n\n" + p.helpText();
        out.exitCode = 2;
        return out;
    };
    if (!p.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: ") + p.positionalArguments().first());
    KmrdOptions o;
    if (!p.isSet(module))
        return fail(QStringLiteral("--module COMn is required"));
    o.moduleCom = ComNumber(p.value(module));
    if (o.moduleCom == 0)
        return fail(QStringLiteral("--module takes COM1..COM30, not ") + p.value(module));
    // Setting neither is allowed and means no laser, the same as --no-laser; laserCom then stays
    // 0.
    if (p.isSet(laser) && p.isSet(noLaser))
        return fail(QStringLiteral("--laser and --no-laser exclude each other"));
    if (p.isSet(laser)) {
        o.laserCom = ComNumber(p.value(laser));
        if (o.laserCom == 0)
            return fail(QStringLiteral("--laser takes COM1..COM30, not ") + p.value(laser));
        // Compared after parsing, so --module COM3 --laser com3 fails here.
        if (o.laserCom == o.moduleCom)
            return fail(QStringLiteral("the module and the laser cannot share a port"));
    }
    bool ok = false;
    // toUInt rejects signs and text; the upper bound is checked by hand because the cast to
    // quint16 would wrap, e.g. 70000 to 4464.
    const uint portNumber = p.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535)
        return fail(QStringLiteral("--port takes 0..65535, not ") + p.value(port));
    o.port = static_cast<quint16>(portNumber);
    o.listen = p.value(listen);
    // "--allow a,b --allow c" gives three entries. Empty parts from ",," are skipped and spaces
    // are trimmed. Whether each part is a CIDR is left to the caller.
    for (const QString &value : p.values(allow))
        for (const QString &part : value.split(',', Qt::SkipEmptyParts))
            o.allow << part.trimmed();
    // The host name stands in only when --name is absent; "--name ''" keeps the empty name.
    o.name = p.isSet(name) ? p.value(name) : QHostInfo::localHostName();
    // Empty when not given; no fallback is applied here.
    o.fclkFile = p.value(fclk);
    o.db = p.value(db);
    out.options = o;
    return out;
}

} // namespace kmrd
