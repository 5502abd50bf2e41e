// kmr: the station from the command line. `kmr --help` and `kmr COMMAND --help` list
// everything; the README gives the synopsis, the exit codes and the file formats.
#include "cli/kmr_options.h"
#include "run/commands.h"
#include "run/interrupt_watch.h"
#include "run/results_commands.h"

#include "session/station_session.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <unistd.h>

int main(int argc, char **argv) {
    // Before any thread exists, so that every thread inherits the blocked signals.
    kmr::InterruptWatch interrupts;

    const kmr::ParseOutcome parsed = kmr::ParseArguments(argc, argv);
    if (!parsed.command) {
        (parsed.isHelp ? std::cout : std::cerr) << parsed.text << (parsed.isHelp ? "" : "\n");
        return static_cast<int>(parsed.exit);
    }
    if (const auto *analyze = std::get_if<kmr::AnalyzeCommand>(&*parsed.command))
        return static_cast<int>(kmr::RunAnalyze(*analyze));
    if (const auto *results = std::get_if<kmr::ResultsCommand>(&*parsed.command))
        return static_cast<int>(kmr::RunResults(*results));

    QCoreApplication app(argc, argv);
    station::SessionOptions options;
    options.headless = true;
    // The library's boxes say what the result's status text says again: kmr's one line
    // per failure carries it.
    options.libraryMessages = false;
    options.headlessConfig.log = [](const std::string &) {};
    station::StationSession session(options);
    kmr::RunContext ctx{session, interrupts, ::isatty(STDERR_FILENO) != 0};
    kmr::ExitCode code = kmr::ExitCode::Ok;
    std::visit(
        [&](const auto &command) {
            using T = std::decay_t<decltype(command)>;
            if constexpr (std::is_same_v<T, kmr::PortsCommand>)
                code = kmr::RunPorts(ctx, command);
            else if constexpr (std::is_same_v<T, kmr::InfoCommand>)
                code = kmr::RunInfo(ctx, command);
            else if constexpr (std::is_same_v<T, kmr::LaserCommand>)
                code = kmr::RunLaser(ctx, command);
            else if constexpr (std::is_same_v<T, kmr::MeasureCommand>)
                code = kmr::RunMeasure(ctx, command);
        },
        *parsed.command);
    if (interrupts.interrupted() || code == kmr::ExitCode::Interrupted) {
        // The module was sent its idle command and the laser's sweep stopped; a release
        // would wait for a module still busy with its sweep. Files are already dropped.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(static_cast<int>(kmr::ExitCode::Interrupted));
    }
    return static_cast<int>(code);
}
