// The five commands over one station session. Each returns the exit code; messages go to
// stderr as one line each, results to stdout.
#pragma once

#include "cli/kmr_options.h"
#include "run/interrupt_watch.h"

#include "measurement/measurement_result.h"

namespace station {
class StationSession;
}

namespace kmr {

struct RunContext {
    station::StationSession &session;
    InterruptWatch &interrupts;
    bool progressOnTerminal = false; // stderr is a terminal: draw the progress bar
};

ExitCode RunPorts(RunContext &ctx, const PortsCommand &command);
ExitCode RunInfo(RunContext &ctx, const InfoCommand &command);
ExitCode RunLaser(RunContext &ctx, const LaserCommand &command);
ExitCode RunMeasure(RunContext &ctx, const MeasureCommand &command);
// Needs no session: the analysis is a function of the file.
ExitCode RunAnalyze(const AnalyzeCommand &command);

// The exit code for a measurement's end (Ok 0, refused 1, connection 2, failures 3,
// cancelled 130).
ExitCode ExitCodeOf(station::MeasurementStatus status);

} // namespace kmr
