// What one `kmr` invocation asks for, as plain values: the command line parsed and
// checked, nothing opened yet. The runners turn these into the station core's requests.
#pragma once

#include "cli/results_options.h"

#include <optional>
#include <string>
#include <variant>

namespace kmr {

// The documented exit codes.
enum class ExitCode : int {
    Ok = 0,
    Usage = 1,        // bad arguments, unreadable input file, unwritable output path
    Connection = 2,   // a port that does not exist or does not answer, a refused connection
    Measurement = 3,  // the scan or measurement failed
    Interrupted = 130 // Ctrl-C (SIGINT) or SIGTERM: stopped cleanly, nothing written
};

enum class Mode { Device, Laser, Power };
enum class Direction { Transmission, Reflection };

struct PortsCommand {
    bool json = false;
};

struct InfoCommand {
    int modulePort = 0; // COMn; 0: the first module discovery finds
    int laserPort = 0;  // 0: no laser
    bool json = false;
};

enum class LaserAction { On, Off, Info, Sweep, Stop, Wavelength };

struct LaserCommand {
    int laserPort = 0;
    LaserAction action = LaserAction::Info;
    double wavelengthNm = 0.0;                            // Wavelength
    int startNm = 1520, stopNm = 1570, speedNmPerS = 100; // Sweep
    bool json = false;
};

struct MeasureCommand {
    int modulePort = 0;
    int laserPort = 0; // 0: no laser driven (--no-laser, or none given)
    Mode mode = Mode::Device;
    int startNm = 1520, stopNm = 1570, speedNmPerS = 100;
    int points = 10001;
    int averages = 1;
    int channel = 1;
    double wavelengthNm = 1550.0; // power meter
    std::string takeBackground;   // write this measurement as a background here
    std::string background;       // remove the background read from here
    Direction direction = Direction::Transmission;
    double levelDb = 3.0;
    std::string out; // spectrum file: .json for JSON, anything else CSV
    bool json = false;
    StoreOptions store; // --dut, --operator, --limits, --db: stored and judged
};

struct AnalyzeCommand {
    std::string file;
    Direction direction = Direction::Transmission;
    double levelDb = 3.0;
    bool json = false;
};

using Command = std::variant<PortsCommand, InfoCommand, LaserCommand, MeasureCommand,
                             AnalyzeCommand, ResultsCommand>;

struct ParseOutcome {
    std::optional<Command> command; // empty: stop with `exit` after printing `text`
    ExitCode exit = ExitCode::Ok;
    std::string text;    // help (to stdout) or the one-line usage error (to stderr)
    bool isHelp = false; // text is help for stdout
};

// Pure: reads argv, touches no device and no file.
ParseOutcome ParseArguments(int argc, const char *const *argv);

// "COM6", "com6" or "6" -> 6; nullopt when it is none of these or outside 1..30.
std::optional<int> ParsePortName(const std::string &text);

const char *ModeName(Mode mode);
const char *DirectionName(Direction direction);

} // namespace kmr
