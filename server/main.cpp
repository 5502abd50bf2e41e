// kmrd: one station served over SCPI. Prints "kmrd listening on ADDR:PORT" when clients
// may connect; SIGTERM and SIGINT end it cleanly (the module is released, the laser's
// sweep stopped).
#include "kmrd_options.h"
#include "net/scpi_server.h"
#include "scpi/session.h"
#include "station/instrument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Self-pipe: the signal handler writes to index 1 and the event loop reads index 0. Both stay -1
// until socketpair succeeds.
int g_signalFds[2] = {-1, -1};

// Runs in signal context, so it does a single write and nothing else: no Qt calls, no locks, no
// allocation. The byte's value does not matter.
void OnSignal(int) {
    const char one = 1;
    // The result is discarded; nothing here could report a failure anyway.
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[1], &one, 1);
}

// UTC ISO timestamp with milliseconds, then the line. It is flushed at once so lines from every
// caller appear in order on stderr.
void Log(const QString &line) {
    const QByteArray text =
        (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + " " + line + "\n").toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}

// Serves until SIGTERM or SIGINT; then the station stops and the records wait their turn.
int Serve(const kmrd::KmrdOptions &o, const kmrd::AllowList &allow,
          const QHostAddress &listenAddress, bool *storeLeftRunning) {
    station::SessionOptions sessionOptions;
    sessionOptions.headlessConfig.fclkFile = o.fclkFile.toStdString();
    sessionOptions.headlessConfig.log = [](const std::string &line) {
        Log(QStringLiteral("library: ") + QString::fromStdString(line));
    };
    // Log is handed over as a callback, so the instrument's lines share the timestamped stderr
    // format.
    kmrd::Instrument instrument(sessionOptions, o.name, &Log);
    instrument.setResultsDatabase(o.db.toStdString());
    // The module connects before the laser; a laserCom of 0 means no laser is connected.
    instrument.connectModule(o.moduleCom);
    if (o.laserCom != 0)
        instrument.connectLaser(o.laserCom);

    kmrd::scpi::CommandTree tree;
    kmrd::scpi::AddCommonCommands(tree);
    kmrd::AddInstrumentCommands(tree, instrument);
    kmrd::AddResultsCommands(tree, instrument);

    // Builds hooks for each new session. They capture that session by reference, so they must not
    // outlive it.
    auto hooksFor = [&instrument](kmrd::scpi::Session &session) {
        kmrd::scpi::SessionHooks hooks;
        // Pending state is asked per session, so one client's operation does not count as pending
        // for another.
        hooks.operationPending = [&instrument, &session] {
            return instrument.operationPendingFor(&session);
        };
        hooks.operationCondition = [&instrument] { return instrument.operationCondition(); };
        hooks.deviceErrorText = [&instrument](int code) {
            return instrument.deviceErrorText(code);
        };
        return hooks;
    };
    kmrd::ScpiServer server(tree, hooksFor, allow, &Log);
    QObject::connect(&instrument, &kmrd::Instrument::operationChanged, &server,
                     &kmrd::ScpiServer::operationChanged);
    QObject::connect(&server, &kmrd::ScpiServer::sessionClosed, &instrument,
                     &kmrd::Instrument::forget);
    QString listenError;
    if (!server.listen(listenAddress, o.port, &listenError)) {
        Log(QStringLiteral("cannot listen on %1:%2: %3")
                .arg(o.listen)
                .arg(o.port)
                .arg(listenError));
        return 1;
    }
    Log(QStringLiteral("station %1 serving; clients allowed from %2")
            .arg(o.name, allow.describe()));
    // Prints server.port() rather than o.port, so with --port 0 the line shows the port actually
    // chosen.
    std::printf("kmrd listening on %s:%u\n", qPrintable(o.listen), server.port());
    std::fflush(stdout);
    // Blocks until QCoreApplication::quit is called from the signal notifier.
    const int rc = QCoreApplication::exec();
    *storeLeftRunning = !instrument.shutDown();
    return rc;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kmrd"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KMRD_VERSION));

    const kmrd::ParsedOptions parsed = kmrd::ParseKmrdOptions(app.arguments());
    if (!parsed.options) {
        // Exit code 0 (help or version) prints to stdout; parse errors go to stderr.
        std::fprintf(parsed.exitCode ? stderr : stdout, "%s\n", qPrintable(parsed.message));
        return parsed.exitCode;
    }
    const kmrd::KmrdOptions &o = *parsed.options;

    QString allowError;
    std::optional<kmrd::AllowList> allow = kmrd::AllowList::Parse(o.allow, &allowError);
    if (!allow) {
        std::fprintf(stderr, "kmrd: --allow: %s\n", qPrintable(allowError));
        return 2;
    }
    // Built from text, QHostAddress is null for anything that is not a literal address; host names
    // are not resolved.
    const QHostAddress listenAddress(o.listen);
    if (listenAddress.isNull()) {
        std::fprintf(stderr, "kmrd: --listen: not an address: %s\n", qPrintable(o.listen));
        return 2;
    }

    // Created before the handlers are installed, so OnSignal never writes to -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0) {
        std::perror("kmrd: socketpair");
        return 1;
    }
    QSocketNotifier signalNotifier(g_signalFds[0], QSocketNotifier::Read);
    // Drains one byte per wakeup; a second signal leaves another byte, and quit is simply called
    // again.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalFds[0], &c, 1);
        Log(QStringLiteral("stopping"));
        QCoreApplication::quit();
    });
    // Empty mask and no flags: no extra signals are blocked while the handler runs.
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A client that closes during a write would otherwise end the process with SIGPIPE; the write
    // fails instead.
    std::signal(SIGPIPE, SIG_IGN);

    bool storeLeftRunning = false;
    // The signal pair stays open until Serve returns, because the notifier reads it throughout the
    // event loop.
    const int rc = Serve(o, *allow, listenAddress, &storeLeftRunning);
    ::close(g_signalFds[0]);
    ::close(g_signalFds[1]);
    if (storeLeftRunning) {
        // The store's thread is still inside the database libraries; their exit handlers
        // would tear down what it is using.
        std::fflush(nullptr);
        // _Exit runs no atexit handlers or static destructors and does not flush stdio, hence the
        // fflush just above.
        std::_Exit(rc);
    }
    return rc;
}
