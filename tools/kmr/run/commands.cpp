/*
 * Runs the kmr subcommands ports, info, laser, measure and analyze against the station session
 * held in a RunContext. Results go to stdout as plain text or indented JSON, and problems go to
 * stderr as one "kmr: " line. Each command returns an ExitCode that sorts failures into usage,
 * connection, measurement or interruption. RunMeasure does every check that needs no device first:
 * it reserves output files, prepares the production step, reads and checks the background and
 * validates the request. Only then does it connect, sweep with Ctrl-C wired to session.cancel(),
 * commit the files and print. RunAnalyze touches no device.
 */
#include "run/commands.h"
#include "run/production_step.h"

#include "output/output_file.h"
#include "output/spectrum_file.h"
#include "run/module_idle.h"
#include "run/progress_line.h"
#include "run/result_text.h"

#include "session/station_session.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

namespace kmr {

namespace {

void Message(const std::string &text) {
    // Line breaks are replaced and trailing blanks dropped so that every message is a single
    // stderr line. std::endl flushes it right away.
    std::string line = text;
    for (char &c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    std::cerr << "kmr: " << line << std::endl;
}

void PrintJson(const nlohmann::json &doc) {
    std::cout << doc.dump(2) << std::endl;
}

std::string ComText(int port) {
    return "COM" + std::to_string(port);
}

// "COMn: text", unless the text names the port already.
std::string OnPort(int port, const std::string &text) {
    const std::string name = ComText(port);
    // For port 3, "timeout" becomes "COM3: timeout", while "COM3 is busy" is left as it is.
    return text.find(name) != std::string::npos ? text : name + ": " + text;
}

const char *StageName(station::MeasurementProgress::Stage stage) {
    using Stage = station::MeasurementProgress::Stage;
    switch (stage) {
    case Stage::Starting:
        return "starting";
    case Stage::Sweeping:
        return "sweeping";
    case Stage::Transferring:
        return "transferring";
    case Stage::Analysing:
        return "analysing";
    case Stage::Done:
        return "done";
    }
    // A stage not listed in the switch prints as an empty name.
    return "";
}

station::AnalysisSettings AnalysisOf(Direction direction, double levelDb) {
    station::AnalysisSettings s;
    // Any direction other than Reflection is analysed as transmission.
    s.direction = direction == Direction::Reflection ? station::AnalysisDirection::Reflection
                                                     : station::AnalysisDirection::Transmission;
    s.levelDb = levelDb;
    return s;
}

// The value of a header field a kmr file carries; empty when the file has none.
std::string HeaderValue(const Spectrum &s, const std::string &key) {
    for (const HeaderField &f : s.header)
        if (f.key == key)
            return f.value;
    // An empty result cannot tell a missing key from an empty value, and callers treat both as
    // absent.
    return {};
}

// A background fits when it was taken over the same sweep: the same range and points when
// its header tells them, and at least as many levels as the spectrum will have.
std::optional<std::string> BackgroundMismatch(const Spectrum &bg, const MeasureCommand &c) {
    // The header values are compared as text with the decimal form of the command's integers.
    // "1520" matches --start 1520, but "1520.0" does not.
    const struct {
        const char *key;
        int value;
    } fields[] = {{"start_nm", c.startNm}, {"stop_nm", c.stopNm}, {"points", c.points}};
    for (const auto &f : fields) {
        const std::string v = HeaderValue(bg, f.key);
        // A field the background file does not carry is not checked at all.
        if (!v.empty() && v != std::to_string(f.value))
            return std::string("background ") + c.background + " was taken with " + f.key + " " +
                   v + ", this measurement has " + std::to_string(f.value) +
                   "; take it again with the same --start, --stop and --points";
    }
    // A "dB" unit means the file is already relative to a background, so it cannot serve as one.
    if (HeaderValue(bg, "unit") == "dB")
        return "background " + c.background + " has a background removed itself (unit dB)";
    // A background with more levels than the measurement's points is accepted, and only a shorter
    // one is refused.
    if (static_cast<int>(bg.level.size()) < c.points)
        return "background " + c.background + " has " + std::to_string(bg.level.size()) +
               " points, this measurement " + std::to_string(c.points);
    return std::nullopt;
}

// After the scan: the background's wavelengths must be the spectrum's (within 1 pm).
bool SameAxis(const Spectrum &bg, const station::MeasurementResult &r) {
    if (r.wavelengthNm.empty() || bg.wavelengthNm.size() < r.wavelengthNm.size())
        return false;
    const size_t last = r.wavelengthNm.size() - 1;
    // Only the spectrum's first and last wavelengths are compared, at the same indices in the
    // background, with a tolerance of 0.001 nm. A background at 1520.0000 passes against a
    // spectrum at 1520.0008.
    return std::fabs(bg.wavelengthNm.front() - r.wavelengthNm.front()) <= 0.001 &&
           std::fabs(bg.wavelengthNm[last] - r.wavelengthNm[last]) <= 0.001;
}

station::MeasurementRequest RequestOf(const MeasureCommand &c) {
    station::MeasurementRequest r;
    // Any mode other than Device or Laser becomes a power-meter reading.
    r.mode = c.mode == Mode::Device  ? station::MeasurementMode::Device
             : c.mode == Mode::Laser ? station::MeasurementMode::LaserSpectrum
                                     : station::MeasurementMode::PowerMeter;
    r.startNm = c.startNm;
    r.stopNm = c.stopNm;
    r.speedNmPerS = c.speedNmPerS;
    r.points = c.points;
    r.averages = c.averages;
    r.channel = c.channel;
    // When both --take-background and --background are given, taking a background wins.
    r.background = !c.takeBackground.empty() ? station::BackgroundHandling::TakeAsBackground
                   : !c.background.empty()   ? station::BackgroundHandling::Remove
                                             : station::BackgroundHandling::None;
    r.analysis = AnalysisOf(c.direction, c.levelDb);
    r.powerMeterWavelengthNm = c.wavelengthNm;
    return r;
}

} // namespace

ExitCode ExitCodeOf(station::MeasurementStatus status) {
    using S = station::MeasurementStatus;
    switch (status) {
    case S::Ok:
        return ExitCode::Ok;
    case S::Refused:
    case S::BackgroundMissing:
    case S::BackgroundTooShort:
        // These are failures the user can correct through the command's arguments or files, so
        // they share the usage code.
        return ExitCode::Usage;
    case S::NotConnected:
        return ExitCode::Connection;
    case S::Cancelled:
        return ExitCode::Interrupted;
    // Any status not listed above counts as a measurement failure.
    default:
        return ExitCode::Measurement;
    }
}

ExitCode RunPorts(RunContext &ctx, const PortsCommand &command) {
    std::vector<station::PortFinding> found;
    if (!ctx.session.discoverPorts(found)) {
        Message("port discovery could not run");
        return ExitCode::Connection;
    }
    // Checked after discovery, so a Ctrl-C during the scan of ports prints no partial list.
    if (ctx.interrupts.interrupted())
        return ExitCode::Interrupted;
    nlohmann::json doc = nlohmann::json::array();
    for (const station::PortFinding &f : found) {
        const bool module = f.device == station::PortDevice::Module;
        const std::string pn = f.fields.partNumber.toStdString();
        const std::string sn = f.fields.serialNumber.toStdString();
        if (command.json)
            doc.push_back({{"port", ComText(f.comNumber)},
                           {"device", module ? "module" : "laser"},
                           {"part_number", pn},
                           {"serial_number", sn},
                           {"firmware", f.fields.firmware.toStdString()}});
        else
            std::printf("%-6s %-7s %-20s %s\n", ComText(f.comNumber).c_str(),
                        module ? "module" : "laser", pn.c_str(), sn.c_str());
    }
    // In JSON mode an empty search prints "[]". The "no module or laser" line is printed only in
    // text mode.
    if (command.json)
        PrintJson(doc);
    else if (found.empty())
        std::printf("no module or laser found on COM1..COM30\n");
    return ExitCode::Ok;
}

ExitCode RunInfo(RunContext &ctx, const InfoCommand &command) {
    int modulePort = command.modulePort;
    // Port 0 means no module was named. The first module in discovery order is used, and a failed
    // discovery is reported the same way as finding none.
    if (modulePort == 0) {
        std::vector<station::PortFinding> found;
        if (ctx.session.discoverPorts(found))
            for (const station::PortFinding &f : found)
                if (f.device == station::PortDevice::Module && modulePort == 0)
                    modulePort = f.comNumber;
        if (modulePort == 0) {
            Message("no module found on COM1..COM30 (name one with --module COMn)");
            return ExitCode::Connection;
        }
    }
    const station::CommandOutcome connected = ctx.session.connectModule(modulePort);
    if (!connected.ok) {
        Message(OnPort(modulePort, connected.text));
        return ExitCode::Connection;
    }
    station::ModuleIdentity module;
    const station::CommandOutcome read = ctx.session.readModuleInfo(module);
    if (!read.ok) {
        Message(OnPort(modulePort, read.text));
        return ExitCode::Connection;
    }
    station::LaserIdentity laser;
    if (command.laserPort > 0) {
        const station::CommandOutcome l = ctx.session.connectLaser(command.laserPort);
        if (!l.ok) {
            Message(OnPort(command.laserPort, l.text));
            return ExitCode::Connection;
        }
        // The identity is read from the session after connectLaser, without a separate info
        // request.
        laser = ctx.session.laserIdentity();
    }
    const std::string version = ctx.session.libraryVersion();
    if (command.json) {
        nlohmann::json doc{{"library_version", version},
                           {"module_port", ComText(modulePort)},
                           {"module", ModuleJson(module)}};
        if (command.laserPort > 0) {
            doc["laser_port"] = ComText(command.laserPort);
            doc["laser"] = LaserJson(laser);
        }
        PrintJson(doc);
        return ExitCode::Ok;
    }
    std::printf("library          %s\n", version.c_str());
    std::printf("module           %s\n", ComText(modulePort).c_str());
    std::printf("  P/N            %s\n", module.partNumber.c_str());
    std::printf("  S/N            %s\n", module.serialNumber.c_str());
    std::printf("  M/D            %s\n", module.date.c_str());
    std::printf("  F/V            %s\n", module.firmware.c_str());
    std::printf("  H/V            %s\n", module.hardware.c_str());
    std::printf("  temperature    %.1f C\n", module.temperatureC);
    std::printf("  model          %s\n", module.modelName.c_str());
    std::printf("  input channels %d\n", module.inputChannels);
    // The module reports these ranges in picometres, so 1520000 pm prints as 1520.000 nm.
    std::printf("  power range    %.3f .. %.3f nm\n", module.powerRefStartPm / 1000.0,
                module.powerRefStopPm / 1000.0);
    std::printf("  clock range    %.3f .. %.3f nm\n", module.fclkStartPm / 1000.0,
                module.fclkStopPm / 1000.0);
    if (command.laserPort > 0) {
        std::printf("laser            %s\n", ComText(command.laserPort).c_str());
        std::printf("  P/N            %s\n", laser.partNumber.c_str());
        std::printf("  S/N            %s\n", laser.serialNumber.c_str());
        std::printf("  date           %s\n", laser.date.c_str());
        std::printf("  F/R            %s\n", laser.firmware.c_str());
        std::printf("  H/R            %s\n", laser.hardware.c_str());
        std::printf("  state          %s\n", laser.stateCode == 1 ? "on" : "off");
        std::printf("  range          %g .. %g nm\n", laser.minNm, laser.maxNm);
    }
    return ExitCode::Ok;
}

ExitCode RunLaser(RunContext &ctx, const LaserCommand &command) {
    const station::CommandOutcome connected = ctx.session.connectLaser(command.laserPort);
    if (!connected.ok) {
        Message(OnPort(command.laserPort, connected.text));
        return ExitCode::Connection;
    }
    station::CommandOutcome outcome;
    station::LaserIdentity identity;
    // Each action is one session call. Only Info fills identity, and the others report through
    // outcome.text alone.
    switch (command.action) {
    case LaserAction::On:
        outcome = ctx.session.laserOn();
        break;
    case LaserAction::Off:
        outcome = ctx.session.laserOff();
        break;
    case LaserAction::Info:
        outcome = ctx.session.readLaserInfo(identity);
        break;
    case LaserAction::Sweep:
        outcome = ctx.session.startLaserSweep(command.startNm, command.stopNm, command.speedNmPerS);
        break;
    case LaserAction::Stop:
        outcome = ctx.session.stopLaserSweep();
        break;
    case LaserAction::Wavelength:
        outcome = ctx.session.setLaserWavelength(command.wavelengthNm);
        break;
    }
    if (!outcome.ok) {
        Message(OnPort(command.laserPort, outcome.text));
        // A failed action returns the measurement code, while a failed connection above returns
        // the connection code.
        return ExitCode::Measurement;
    }
    if (command.action == LaserAction::Info) {
        if (command.json) {
            PrintJson({{"laser_port", ComText(command.laserPort)}, {"laser", LaserJson(identity)}});
        } else {
            std::printf("laser            %s\n", ComText(command.laserPort).c_str());
            std::printf("  P/N            %s\n", identity.partNumber.c_str());
            std::printf("  S/N            %s\n", identity.serialNumber.c_str());
            std::printf("  date           %s\n", identity.date.c_str());
            std::printf("  F/R            %s\n", identity.firmware.c_str());
            std::printf("  H/R            %s\n", identity.hardware.c_str());
            std::printf("  state          %s\n", identity.stateCode == 1 ? "on" : "off");
            std::printf("  range          %g .. %g nm\n", identity.minNm, identity.maxNm);
        }
    } else if (command.json) {
        PrintJson(
            {{"laser_port", ComText(command.laserPort)}, {"ok", true}, {"text", outcome.text}});
    } else {
        std::printf("%s\n", outcome.text.c_str());
    }
    return ExitCode::Ok;
}

ExitCode RunMeasure(RunContext &ctx, const MeasureCommand &command) {
    // Every check that needs no device first: a bad path never costs a sweep.
    std::string error;
    std::optional<OutputFile> out, backgroundOut;
    for (auto [path, file] :
         {std::pair{&command.out, &out}, std::pair{&command.takeBackground, &backgroundOut}}) {
        if (path->empty())
            continue;
        // Reserving early makes an unwritable path fail before any sweep. On an early return, the
        // files already reserved are dropped and their temporary files deleted.
        std::optional<OutputFile> reserved = OutputFile::Reserve(*path, error);
        if (!reserved) {
            Message(error);
            return ExitCode::Usage;
        }
        file->emplace(std::move(*reserved));
    }
    std::optional<ProductionStep> production;
    // PrepareProduction runs only when storing is wanted, and its result is assigned inside the
    // condition.
    if (command.store.wanted() && !(production = PrepareProduction(command, error))) {
        Message(error);
        return ExitCode::Usage;
    }
    station::MeasurementRequest request = RequestOf(command);
    std::optional<Spectrum> background;
    if (!command.background.empty()) {
        background = ReadSpectrumFile(command.background, error);
        if (!background) {
            Message(error);
            return ExitCode::Usage;
        }
        if (const auto mismatch = BackgroundMismatch(*background, command)) {
            Message(*mismatch);
            return ExitCode::Usage;
        }
        // The background's full level array is handed over, and BackgroundMismatch has already
        // ensured it holds at least as many points as requested.
        request.backgroundDb = background->level;
    }
    if (const station::RequestRefusal refusal = station::ValidateRequest(request);
        refusal != station::RequestRefusal::None) {
        Message(station::RequestRefusalText(refusal));
        return ExitCode::Usage;
    }

    const station::CommandOutcome connected = ctx.session.connectModule(command.modulePort);
    if (!connected.ok) {
        Message(OnPort(command.modulePort, connected.text));
        return ExitCode::Connection;
    }
    bool switchedLaserOn = false;
    if (command.laserPort > 0) {
        const station::CommandOutcome laser = ctx.session.connectLaser(command.laserPort);
        if (!laser.ok) {
            Message(OnPort(command.laserPort, laser.text));
            return ExitCode::Connection;
        }
        // Light is needed; the laser is left as it was found.
        if (ctx.session.laserIdentity().stateCode != 1) {
            const station::CommandOutcome on = ctx.session.laserOn();
            if (!on.ok) {
                Message(OnPort(command.laserPort, on.text));
                return ExitCode::Measurement;
            }
            switchedLaserOn = true;
        }
    }
    // A Ctrl-C during connection stops the run here, before any sweep starts.
    if (ctx.interrupts.interrupted())
        return ExitCode::Interrupted;

    // While measure() runs, Ctrl-C cancels the session. The hook is cleared right after so that a
    // later Ctrl-C does not reach a session whose measurement is over.
    ctx.interrupts.onInterrupt([&session = ctx.session] { session.cancel(); });
    station::StationSession::ProgressCallback progress;
    if (ctx.progressOnTerminal)
        progress = [](const station::MeasurementProgress &p) {
            std::fputs(ProgressLine(p.fraction, StageName(p.stage)).c_str(), stderr);
            std::fflush(stderr);
        };
    station::MeasurementResult result = ctx.session.measure(request, progress);
    ctx.interrupts.onInterrupt({});
    // This newline ends the progress line that the callback kept rewriting on stderr.
    if (ctx.progressOnTerminal)
        std::fputs("\n", stderr);
    // The laser is switched off before the outcome is checked, so this happens after a failed or
    // cancelled sweep as well.
    if (switchedLaserOn)
        ctx.session.laserOff();

    if (ctx.interrupts.interrupted() || result.status == station::MeasurementStatus::Cancelled) {
        // The module is told to go idle without waiting for its reply. No commit happens, so the
        // reserved files are removed and earlier targets stay as they were.
        SendModuleIdleWithoutWaiting(ctx.session.moduleHandle());
        Message("interrupted: the scan and the laser sweep were stopped, nothing written");
        return ExitCode::Interrupted;
    }
    if (!result.ok()) {
        Message(result.statusText);
        return ExitCodeOf(result.status);
    }
    // The axes can only be compared once the sweep has produced wavelengths, so this check waits
    // until now and still writes nothing.
    if (background && !SameAxis(*background, result)) {
        Message("background " + command.background +
                " was taken over other wavelengths than this measurement; nothing written");
        return ExitCode::Usage;
    }
    if (backgroundOut) {
        // A copy is taken so that filling empty levels from the background reading changes only
        // what the background file receives.
        station::MeasurementResult taken = result;
        if (taken.level.empty())
            taken.level = taken.background;
        // The background file is committed before the main output, so if it fails the main output
        // is not written either.
        if (!backgroundOut->commit(SpectrumFileContent(command.takeBackground, command, taken),
                                   error)) {
            Message(error);
            return ExitCode::Usage;
        }
    }
    if (out && !out->commit(SpectrumFileContent(command.out, command, result), error)) {
        Message(error);
        return ExitCode::Usage;
    }

    if (production) {
        nlohmann::json doc;
        // In JSON mode the document is built first, so FinishProduction can add to it before it is
        // printed. In text mode the channel table is printed before FinishProduction runs.
        if (command.json)
            doc = MeasurementJson(command, result);
        else if (result.analysis)
            std::fputs(
                ChannelTable(*result.analysis, result.unit == station::LevelUnit::dB ? "db" : "dbm")
                    .c_str(),
                stdout);
        const ExitCode code =
            FinishProduction(*production, command, result, command.json ? &doc : nullptr);
        if (command.json)
            PrintJson(doc);
        // The production step's exit code replaces the plain success code.
        return code;
    }
    if (command.json) {
        PrintJson(MeasurementJson(command, result));
    } else if (result.powerDbm) {
        std::printf("power_dbm %.3f\n", *result.powerDbm);
    } else if (!command.takeBackground.empty()) {
        std::printf("background taken: %zu points, %s .. %s nm, written to %s\n",
                    result.wavelengthNm.size(), FloatText(result.wavelengthNm.front()).c_str(),
                    FloatText(result.wavelengthNm.back()).c_str(), command.takeBackground.c_str());
    } else if (result.analysis) {
        std::fputs(
            ChannelTable(*result.analysis, result.unit == station::LevelUnit::dB ? "db" : "dbm")
                .c_str(),
            stdout);
    }
    return ExitCode::Ok;
}

ExitCode RunAnalyze(const AnalyzeCommand &command) {
    std::string error;
    const std::optional<Spectrum> spectrum = ReadSpectrumFile(command.file, error);
    if (!spectrum) {
        Message(error);
        return ExitCode::Usage;
    }
    const station::ChannelAnalysis analysis = station::AnalyzeChannels(
        spectrum->wavelengthNm, spectrum->level, AnalysisOf(command.direction, command.levelDb));
    // The spectrum is analysed with the command's own direction and level, not with any settings
    // stored in the file.
    if (!analysis.analysed()) {
        Message(command.file + ": " + station::AnalysisRefusalText(analysis.refusal));
        return ExitCode::Usage;
    }
    const std::string unit = HeaderValue(*spectrum, "unit");
    if (command.json) {
        PrintJson({{"kmr", "analysis"},
                   {"file", command.file},
                   {"direction", DirectionName(command.direction)},
                   {"level_db", command.levelDb},
                   {"unit", unit.empty() ? nlohmann::json(nullptr) : nlohmann::json(unit)},
                   {"channels", ChannelsJson(analysis)}});
    } else {
        // The table is labelled dbm only when the unit is exactly "dBm". Any other or missing unit
        // is labelled db.
        std::fputs(ChannelTable(analysis, unit == "dBm" ? "dbm" : "db").c_str(), stdout);
    }
    return ExitCode::Ok;
}

} // namespace kmr
