/*
 * Parses the kmr command line with CLI11 into one of the Command variants, with no device opened.
 * ParseArguments registers every subcommand with its options bound either to a local command
 * struct or, where a port or enum name must be converted afterwards, to a Texts holder. It rejects
 * an unknown command name before CLI11 runs, and turns help requests and parse errors into a
 * ParseOutcome without a command. Then, for whichever subcommand ran, it converts names through
 * the lookup tables and applies the cross-option rules CLI11 cannot express. Each failure becomes
 * one usage line that points to that subcommand's help.
 */
#include "cli/kmr_options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <map>

namespace kmr {

namespace {

// Upper bound checked by ParsePortName; it matches the COM1..COM30 wording in the messages and
// help.
constexpr int kHighestPort = 30;
// Used with CLI::Range for --points, so 20001 is accepted and 20002 is a parse error.
constexpr int kMaxPoints = 20001;
constexpr int kMaxAverages = 255;

// CLI11 treats an empty returned string as a pass and any other string as the error message;
// "COMn" is the type name shown in help.
const CLI::Validator kPortName(
    [](std::string &text) {
        return ParsePortName(text) ? std::string() : "'" + text + "' is not a port COM1..COM30";
    },
    "COMn");

// Keys are lower case: IsMember accepts any case through ignore_case, so the parsed text must go
// through Lower before at(), which would throw on a case mismatch.
const std::map<std::string, Mode> kModes{
    {"device", Mode::Device}, {"laser", Mode::Laser}, {"power", Mode::Power}};
const std::map<std::string, Direction> kDirections{{"transmission", Direction::Transmission},
                                                   {"reflection", Direction::Reflection}};
const std::map<std::string, LaserAction> kLaserActions{
    {"on", LaserAction::On},     {"off", LaserAction::Off},
    {"info", LaserAction::Info}, {"sweep", LaserAction::Sweep},
    {"stop", LaserAction::Stop}, {"wavelength", LaserAction::Wavelength}};

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// std::map iterates in key order, so the names handed to IsMember come out alphabetical.
template <class T> std::vector<std::string> NamesOf(const std::map<std::string, T> &table) {
    std::vector<std::string> names;
    for (const auto &entry : table)
        names.push_back(entry.first);
    return names;
}

// One line: CLI11's messages are already one sentence; the hint names where help is.
std::string UsageLine(const std::string &message, const std::string &helpCommand) {
    std::string line = message;
    for (char &c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line + " (see " + helpCommand + " --help)";
}

// Raw option text that CLI11 fills and that is converted after parsing; an empty string means the
// option was not given.
struct Texts {
    std::string module, laser;
    std::string mode, direction, action; // names; IsMember keeps CLI11's message short
};

} // namespace

// The COM prefix is stripped only when more characters follow it, so "COM" alone fails the digit
// check. Examples: "com06" becomes "06" and then 6; "COM123" has three digits and is rejected; "0"
// falls outside the range. At most two digits reach stoi, so it cannot overflow.
std::optional<int> ParsePortName(const std::string &text) {
    std::string digits = text;
    if (digits.size() > 3 && std::toupper(static_cast<unsigned char>(digits[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(digits[1])) == 'O' &&
        std::toupper(static_cast<unsigned char>(digits[2])) == 'M')
        digits = digits.substr(3);
    if (digits.empty() || digits.size() > 2)
        return std::nullopt;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const int n = std::stoi(digits);
    if (n < 1 || n > kHighestPort)
        return std::nullopt;
    return n;
}

// The return after the switch covers a value outside the three enumerators.
const char *ModeName(Mode mode) {
    switch (mode) {
    case Mode::Device:
        return "device";
    case Mode::Laser:
        return "laser";
    case Mode::Power:
        return "power";
    }
    return "device";
}

// Any value other than Reflection prints as transmission.
const char *DirectionName(Direction direction) {
    return direction == Direction::Reflection ? "reflection" : "transmission";
}

// Every option writes into locals that live only for this call; the finished struct is copied into
// outcome.command.
ParseOutcome ParseArguments(int argc, const char *const *argv) {
    CLI::App app{"kmr: measure optical spectra with a KMR analyzer module and a tunable laser"};
    app.name("kmr");
    // Exactly one subcommand must be given; none at all is a ParseError, reported by fail below.
    app.require_subcommand(1);

    PortsCommand ports;
    auto *portsCmd = app.add_subcommand("ports", "which COM1..COM30 carry a module or a laser");
    portsCmd->add_flag("--json", ports.json, "one JSON document on stdout");

    InfoCommand info;
    Texts infoPorts;
    auto *infoCmd = app.add_subcommand("info", "the module's (and the laser's) information");
    infoCmd->add_option("--module", infoPorts.module, "module port (default: the first found)")
        ->check(kPortName);
    infoCmd->add_option("--laser", infoPorts.laser, "also the laser on this port")
        ->check(kPortName);
    infoCmd->add_flag("--json", info.json, "one JSON document on stdout");

    LaserCommand laser;
    Texts laserPorts;
    auto *laserCmd = app.add_subcommand("laser", "switch, sweep or tune the laser");
    laserCmd->add_option("--laser", laserPorts.laser, "laser port")->required()->check(kPortName);
    laserCmd->add_option("action", laserPorts.action, "on|off|info|sweep|stop|wavelength")
        ->required()
        ->check(CLI::IsMember(NamesOf(kLaserActions), CLI::ignore_case));
    // This positional is optional; count("nm") later tells a given wavelength from the default 0.
    laserCmd->add_option("nm", laser.wavelengthNm, "wavelength in nm (wavelength)");
    laserCmd->add_option("--start", laser.startNm, "sweep start, nm")->check(CLI::PositiveNumber);
    laserCmd->add_option("--stop", laser.stopNm, "sweep stop, nm")->check(CLI::PositiveNumber);
    laserCmd->add_option("--speed", laser.speedNmPerS, "sweep speed, nm/s")
        ->check(CLI::PositiveNumber);
    laserCmd->add_flag("--json", laser.json, "one JSON document on stdout");

    MeasureCommand measure;
    Texts measurePorts;
    auto *measureCmd = app.add_subcommand("measure", "one measurement");
    measureCmd->add_option("--module", measurePorts.module, "module port")
        ->required()
        ->check(kPortName);
    auto *laserOpt =
        measureCmd->add_option("--laser", measurePorts.laser, "laser port: its sweep is driven")
            ->check(kPortName);
    bool noLaser = false;
    // excludes makes giving both --no-laser and --laser a parse error; without --laser, laserPort
    // stays 0.
    measureCmd->add_flag("--no-laser", noLaser, "drive no laser (the default)")->excludes(laserOpt);
    measureCmd->add_option("--mode", measurePorts.mode, "device|laser|power (default device)")
        ->check(CLI::IsMember(NamesOf(kModes), CLI::ignore_case));
    measureCmd->add_option("--start", measure.startNm, "sweep start, nm (default 1520)");
    measureCmd->add_option("--stop", measure.stopNm, "sweep stop, nm (default 1570)");
    measureCmd->add_option("--speed", measure.speedNmPerS, "sweep speed, nm/s (default 100)")
        ->check(CLI::PositiveNumber);
    measureCmd->add_option("--points", measure.points, "points 1..20001 (default 10001)")
        ->check(CLI::Range(1, kMaxPoints));
    measureCmd->add_option("--average", measure.averages, "sweeps averaged 1..255 (default 1)")
        ->check(CLI::Range(1, kMaxAverages));
    measureCmd->add_option("--channel", measure.channel, "detector channel 1|2 (default 1)")
        ->check(CLI::IsMember({1, 2}));
    measureCmd->add_option("--wavelength", measure.wavelengthNm,
                           "power mode: tune the laser here, nm (default 1550)");
    auto *takeOpt = measureCmd->add_option("--take-background", measure.takeBackground,
                                           "this measurement is the background: write it here");
    // --background and --take-background cannot be combined, and the background file must already
    // exist.
    measureCmd
        ->add_option("--background", measure.background, "remove the background read from here")
        ->excludes(takeOpt)
        ->check(CLI::ExistingFile);
    measureCmd->add_option("--direction", measurePorts.direction, "transmission|reflection")
        ->check(CLI::IsMember(NamesOf(kDirections), CLI::ignore_case));
    measureCmd->add_option("--level", measure.levelDb, "bandwidth level below the top, dB (3)");
    measureCmd->add_option("--out", measure.out, "spectrum file: CSV, or JSON when it ends .json");
    measureCmd->add_flag("--json", measure.json, "the whole result as one JSON document on stdout");
    AddStoreOptions(*measureCmd, measure.store);

    AnalyzeCommand analyze;
    std::string analyzeDirection;
    auto *analyzeCmd = app.add_subcommand("analyze", "channel analysis of a saved spectrum");
    analyzeCmd->add_option("file", analyze.file, "spectrum file (CSV or .json)")
        ->required()
        ->check(CLI::ExistingFile);
    analyzeCmd->add_option("--direction", analyzeDirection, "transmission|reflection")
        ->check(CLI::IsMember(NamesOf(kDirections), CLI::ignore_case));
    analyzeCmd->add_option("--level", analyze.levelDb, "bandwidth level below the top, dB (3)");
    analyzeCmd->add_flag("--json", analyze.json, "one JSON document on stdout");

    ResultsParser results;
    // The parser keeps pointers into app, so those pointers are valid only during this call.
    AddResultsCommand(app, results);

    ParseOutcome outcome;
    // CLI11 reads an unknown command as a stray argument; name it instead.
    const auto known = [&app](const std::string &name) {
        for (const CLI::App *sub : app.get_subcommands({}))
            if (sub->get_name() == name)
                return true;
        return false;
    };
    // Only a first argument that does not start with '-' is checked, so "kmr --help" still reaches
    // CLI11. Example: "kmr mesure" gives "kmr: unknown command 'mesure' (...)".
    if (argc > 1 && argv[1][0] != '-' && !known(argv[1])) {
        outcome.exit = ExitCode::Usage;
        outcome.text = std::string("kmr: unknown command '") + argv[1] +
                       "' (ports, info, laser, measure, analyze, results; see kmr --help)";
        return outcome;
    }
    // The hint is "kmr" when no subcommand is known, else "kmr " followed by that subcommand's own
    // name; exit becomes Usage and no command is set.
    const auto fail = [&](const std::string &message, const CLI::App *where) {
        outcome.exit = ExitCode::Usage;
        std::string command = "kmr";
        if (where != nullptr && where != &app)
            command += " " + where->get_name();
        outcome.text = "kmr: " + UsageLine(message, command);
        return outcome;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        outcome.isHelp = true;
        const auto subs = app.get_subcommands();
        outcome.text = subs.empty() ? app.help() : subs.front()->help();
        return outcome;
    } catch (const CLI::ParseError &e) {
        const auto subs = app.get_subcommands();
        return fail(e.what(), subs.empty() ? nullptr : subs.front());
    }

    if (*portsCmd)
        outcome.command = ports;
    if (*infoCmd) {
        // kPortName already accepted any given text, so ParsePortName yields a value here; empty
        // text maps to 0.
        info.modulePort = infoPorts.module.empty() ? 0 : *ParsePortName(infoPorts.module);
        info.laserPort = infoPorts.laser.empty() ? 0 : *ParsePortName(infoPorts.laser);
        outcome.command = info;
    }
    if (*laserCmd) {
        laser.laserPort = *ParsePortName(laserPorts.laser);
        // at() finds the key because IsMember accepted the name ignoring case, and Lower folds it
        // to the table's key.
        laser.action = kLaserActions.at(Lower(laserPorts.action));
        // !(x > 0.0) also rejects NaN, which a plain x <= 0.0 would let through.
        if (laser.action == LaserAction::Wavelength &&
            (laserCmd->count("nm") == 0 || !(laser.wavelengthNm > 0.0)))
            return fail("wavelength needs a wavelength in nm above 0", laserCmd);
        if (laser.action != LaserAction::Wavelength && laserCmd->count("nm") != 0)
            return fail("only the wavelength action takes a number", laserCmd);
        // Checked only for sweep; the defaults 1520 and 1570 pass.
        if (laser.action == LaserAction::Sweep && laser.startNm >= laser.stopNm)
            return fail("--start must lie below --stop", laserCmd);
        outcome.command = laser;
    }
    if (*measureCmd) {
        measure.modulePort = *ParsePortName(measurePorts.module);
        measure.laserPort = measurePorts.laser.empty() ? 0 : *ParsePortName(measurePorts.laser);
        if (!measurePorts.mode.empty())
            measure.mode = kModes.at(Lower(measurePorts.mode));
        if (!measurePorts.direction.empty())
            measure.direction = kDirections.at(Lower(measurePorts.direction));
        // Power mode reads at one wavelength and sweeps nothing, so the start/stop range is left
        // unchecked.
        if (measure.mode != Mode::Power && measure.startNm >= measure.stopNm)
            return fail("--start must lie below --stop", measureCmd);
        if (measure.mode != Mode::Power && measure.startNm <= 0)
            return fail("--start must be above 0 nm", measureCmd);
        // isfinite rejects values such as inf or nan typed as --level.
        if (!std::isfinite(measure.levelDb))
            return fail("--level must be a number of dB", measureCmd);
        if (measure.mode == Mode::Power &&
            !(measure.wavelengthNm > 0.0 && std::isfinite(measure.wavelengthNm)))
            return fail("--wavelength must be a wavelength in nm above 0", measureCmd);
        if (measure.mode != Mode::Device &&
            (!measure.takeBackground.empty() || !measure.background.empty()))
            return fail("backgrounds are taken and removed in device mode only", measureCmd);
        if (measure.mode == Mode::Power && !measure.out.empty())
            return fail("power mode gives one reading, no spectrum for --out", measureCmd);
        // Only the texts are compared, so two different spellings of one path are not caught.
        if (!measure.takeBackground.empty() && !measure.out.empty() &&
            measure.takeBackground == measure.out)
            return fail("--take-background and --out name the same file", measureCmd);
        if (const std::string why = CheckStoreOptions(measure.store); !why.empty())
            return fail(why, measureCmd);
        // wanted() is true with --dut or --limits, so --limits alone still counts as storing or
        // judging.
        if (measure.store.wanted() && measure.mode == Mode::Power)
            return fail("power mode gives no spectrum to judge or store", measureCmd);
        if (measure.store.wanted() && !measure.takeBackground.empty())
            return fail("a background being taken is not judged or stored", measureCmd);
        outcome.command = measure;
    }
    if (*analyzeCmd) {
        if (!analyzeDirection.empty())
            analyze.direction = kDirections.at(Lower(analyzeDirection));
        if (!std::isfinite(analyze.levelDb))
            return fail("--level must be a number of dB", analyzeCmd);
        outcome.command = analyze;
    }
    // results.command is set by AddResultsCommand, and it tests true only when `results` was
    // parsed.
    if (*results.command) {
        if (const std::string why = FinishResultsCommand(results); !why.empty()) {
            const auto subs = results.command->get_subcommands();
            // The hint names the results subcommand that ran, or results itself when none did.
            return fail(why, subs.empty() ? results.command : subs.front());
        }
        outcome.command = results.value;
    }
    return outcome;
}

} // namespace kmr
