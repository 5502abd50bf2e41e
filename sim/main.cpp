// kmrsim: a simulated KMR analyzer module (and, when built with it, a simulated laser) on
// pseudo-terminals linked as COMn in the COM folder.
#include "calibration/calibration_content.h"
#include "calibration/calibration_image.h"
#include "calibration/fclk_file.h"
#include "control/control_commands.h"
#include "control/control_socket.h"
#include "control/ctl_client.h"
#include "module/base_commands.h"
#include "module/fault_plan.h"
#include "module/module_dispatcher.h"
#include "module/module_identity.h"
#include "module/module_server.h"
#include "module/module_state.h"
#include "pty/pty_port.h"
#include "wire/trace_log.h"
#include "world/sim_options.h"
#include "world/sim_world.h"

#include "comport/com_path.h"

// The physics and the laser are separate parts of the simulator; each joins in when built.
#if __has_include("physics/scan_commands.h") && __has_include("physics/physical_calibration.h")
#include "physics/physical_calibration.h"
#include "physics/scan_commands.h"
#include "physics/scan_options.h"
// Set only when both physics headers exist; it guards the scan commands, the device control
// command and the scan help text.
#define KMRSIM_WITH_PHYSICS 1
#endif
#if __has_include("laser/sim_laser.h")
#include "laser/sim_laser.h"
#define KMRSIM_WITH_LASER 1
#endif

#include <cctype>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>

namespace {

// Through fullHelp this is also the search text of refuseUnknownOptions, so an option is accepted
// only if its exact name appears here or in the fault, scan or laser help.
const char *kUsage = R"(Usage: kmrsim [--com-dir DIR] [options]
       kmrsim ctl [--com-dir DIR] [--module-port N] device thru|dwdm|notch|demux | status
A simulated KMR analyzer module on a pseudo-terminal linked as COMn in the COM folder.
Prints "kmrsim ready: module COM6 laser COM7 ..." when its ports are linked; stops
cleanly on SIGTERM or SIGINT, removing its links and the files it made. While it runs,
`kmrsim ctl` changes it through the socket DIR/kmrsim-COMn.ctl (`kmrsim ctl --help`).

Ports:
  --com-dir DIR          COM folder (default $KMR_COM_DIR, else ~/.kmr/com)
  --module-port N        module on COM N (default 6)
  --laser-port N         simulated laser on COM N (default 7), when the laser is built in
Module:
  --model T              model type 0..5 (KMR-100, -200, -100DC, -100M, -200EF, -200DC)
  --clock-kind K         calibration clock kind 0 (50 GHz grid), 1 (base + FSR), 2 (table)
  --band XX              band code in the product number "KMR" XX "-..." (default CB)
  --pn TEXT --serial TEXT --mfg-date MM/DD/YYYY --fw-version TEXT --hw-version TEXT
                         identity fields of the "SNFV" reply
  --temperature C        module temperature in the identity block (default 27.1)
  --no-light             "CKIN" reports no laser input
  --fclk-out PATH        write the frequency-clock file of models 2..5 here (kept at
                         stop) instead of DIR/kmrsim-COMn.fclk (removed at stop)
Wire:
  --paced                send at 921,600 baud 8N1 (92,160 bytes/s) instead of at once
  --trace                print every frame received ("rx ...") and sent ("tx ...")
  --help                 this list
)";

// Blocks the stop signals in every thread so that main alone waits for them.
sigset_t blockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    // Called before any thread is started, so threads made later inherit the blocked mask and
    // main's sigwait is where these signals arrive. SIGPIPE is ignored so that a write to a closed
    // peer returns an error instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return set;
}

// Every option is in --help; one that is not is a typo, and a fault or device silently not
// applied would let a test pass for the wrong reason.
std::string fullHelp();

// Only arguments starting with "--" are checked, and only the part before any '='; values given as
// separate arguments are skipped. An occurrence in the help counts only when the next character is
// neither a letter, a digit nor '-'. So "--fault" is not matched by the text "--fault-on", and the
// search moves on to a later occurrence.
void refuseUnknownOptions(int argc, char **argv) {
    const std::string help = fullHelp();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0)
            continue;
        std::string key = arg.substr(0, arg.find('='));
        size_t at = help.find(key);
        bool found = false;
        while (at != std::string::npos && !found) {
            const size_t end = at + key.size();
            found = end == help.size() ||
                    !(std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-');
            at = help.find(key, at + 1);
        }
        if (!found)
            throw std::invalid_argument("unknown option " + key + " (see --help)");
    }
}

// Reads an integer option, or its fallback, and throws when it lies outside lo..hi with a message
// such as "--module-port must lie in 1..255". The value is narrowed to int only after this check.
int checkedRange(const kmrsim::SimOptions &opts, const char *key, long fallback, long lo, long hi) {
    long v = opts.getInt(key, fallback);
    if (v < lo || v > hi)
        throw std::invalid_argument(std::string("--") + key + " must lie in " + std::to_string(lo) +
                                    ".." + std::to_string(hi));
    return static_cast<int>(v);
}

std::string fullHelp() {
    std::string help = std::string(kUsage) + kmrsim::FaultPlan::helpText() + "\n";
#ifdef KMRSIM_WITH_PHYSICS
    help += std::string(kmrsim::ScanOptions::helpText()) + "\n";
#endif
#ifdef KMRSIM_WITH_LASER
    help += std::string(kmrsim::SimLaser::helpText()) + "\n";
#endif
    return help;
}

} // namespace

int main(int argc, char **argv) {
    using namespace kmrsim;
    // The control client runs before signals are blocked and before options are parsed, so its
    // arguments never meet the simulator's option checks.
    if (argc > 1 && std::string(argv[1]) == "ctl")
        return runControlClient(argc, argv);
    const sigset_t stopSignals = blockStopSignals();

    // Held in an optional so the world can be built inside the try and still be used after it.
    std::optional<SimWorld> world;
    try {
        // Parsing comes before the unknown-option check. A failure in either exits with status 2
        // and the usage text, while a later failure exits with 1.
        world.emplace(SimOptions::parse(argc, argv));
        refuseUnknownOptions(argc, argv);
    } catch (const std::exception &e) {
        std::cerr << "kmrsim: " << e.what() << "\n" << kUsage;
        return 2;
    }
    const SimOptions &opts = world->options;
    if (opts.has("help")) {
        std::cout << fullHelp();
        return 0;
    }

    PtyPort modulePty;
    std::string fclkPath;
    bool removeFclk = false;
    // Runs on both exit paths after the try block. It closes the module pty and removes the fclk
    // file only when it was written at the default path, so a file written to --fclk-out stays.
    auto cleanUp = [&] {
        modulePty.close();
        std::error_code ec;
        if (removeFclk && !fclkPath.empty())
            std::filesystem::remove(fclkPath, ec);
    };
    try {
        const std::string comDir = opts.get("com-dir", kmr::comDirectory());
        // Both port numbers are range-checked even when the laser is not built in.
        const int modulePort = checkedRange(opts, "module-port", 6, 1, 255);
        const int laserPort = checkedRange(opts, "laser-port", 7, 1, 255);
        bool laserWanted = false;
#ifdef KMRSIM_WITH_LASER
        laserWanted = SimLaser::wanted(opts);
#endif
        // Without a laser its port is not taken, so the module may have it.
        if (laserWanted && laserPort == modulePort)
            throw std::invalid_argument("--laser-port and --module-port must differ");
        const int model = checkedRange(opts, "model", 0, 0, 255);
        const int clockKind = checkedRange(opts, "clock-kind", 0, 0, 65535);
        const bool paced = opts.has("paced");
        const bool trace = opts.has("trace");

        FaultPlan faults = FaultPlan::fromOptions(opts);
        const ModuleIdentity identity = ModuleIdentity::fromOptions(opts);
#ifdef KMRSIM_WITH_PHYSICS
        // The table describes the simulated instrument, so a scan measured through it is true.
        const CalibrationContent content = physicalCalibrationContent(model, clockKind);
#else
        const CalibrationContent content = defaultCalibrationContent(model, clockKind);
#endif

        // The pty is opened before the fclk path is built because the default path contains the
        // pty's name, for example DIR/kmrsim-COM6.fclk.
        modulePty.open(comDir, modulePort);
        if (usesExternalClock(model)) {
            removeFclk = !opts.has("fclk-out");
            fclkPath = opts.get("fclk-out", comDir + "/kmrsim-" + modulePty.name() + ".fclk");
            writeFclkFile(fclkPath, fclkLinesFor(content));
        }

        ModuleState state;
        ModuleDispatcher dispatcher;
        RegisterBaseCommands(dispatcher, *world, state, identity);
        RegisterCalibrationCommands(dispatcher, buildTransmittedImage(content), faults, state);
        ControlCommands control;
#ifdef KMRSIM_WITH_PHYSICS
        const std::shared_ptr<DeviceSwitch> device =
            RegisterScanCommands(dispatcher, *world, content);
        // The lambda keeps the shared DeviceSwitch alive; its reply names the selected device and
        // its truth path.
        control.add("device", "device thru|dwdm|notch|demux", [device](const auto &args) {
            if (args.size() != 1)
                throw std::invalid_argument("device needs one name: thru, dwdm, notch or demux");
            device->select(args[0]);
            return "device " + device->deviceName() + " truth " + device->truthPath();
        });
#endif
        // Runs after every command is registered, so dispatcher.has("TLSS") sees the scan commands
        // when physics is built in, and before ModuleServer receives the plan.
        faults.resolveTrigTarget(dispatcher.has("TLSS"));

        std::string laserName = "none";
#ifdef KMRSIM_WITH_LASER
        // Destroyed when the try block is left, and ~SimLaser calls stop, so a throw after start
        // still joins the laser thread.
        std::optional<SimLaser> laser;
        if (SimLaser::wanted(opts)) {
            laser.emplace(*world);
            laser->start(comDir, laserPort);
            laserName = laser->portName();
        }
#else
        (void)laserPort;
#endif

        // laserName is read each time a status request arrives, so once the laser has started the
        // reply carries the laser's port name.
        control.add("status", "status", [&](const auto &args) {
            if (!args.empty())
                throw std::invalid_argument("status takes no arguments");
            std::string text = "module " + modulePty.name() + " laser " + laserName;
#ifdef KMRSIM_WITH_PHYSICS
            text += " device " + device->deviceName() + " truth " + device->truthPath();
#endif
            return text;
        });

        // Both servers start before the ready line is printed, so a caller that has read the line
        // can already talk to the module and to the control socket.
        ModuleServer server(modulePty, dispatcher, faults, state, paced, trace);
        server.start();
        ControlServer controlServer(control);
        const std::string controlPath = controlSocketPath(comDir, modulePort);
        controlServer.start(controlPath);

        std::string ready = "kmrsim ready: module " + modulePty.name() + " laser " + laserName +
                            " model " + std::to_string(model) + " clock-kind " +
                            std::to_string(clockKind);
        // The fclk path ends the line (callers read it to the end), so ctl comes first.
        ready += " ctl " + controlPath;
        if (!fclkPath.empty())
            ready += " fclk " + fclkPath;
        printLine(ready);

        int sig = 0;
        // Blocks until SIGTERM, SIGINT or SIGHUP arrives; then the control server, the module
        // server and the laser stop in that order.
        sigwait(&stopSignals, &sig);
        controlServer.stop();
        server.stop();
#ifdef KMRSIM_WITH_LASER
        if (laser)
            laser->stop();
#endif
    } catch (const std::exception &e) {
        std::cerr << "kmrsim: " << e.what() << "\n";
        cleanUp();
        return 1;
    }
    // Normal exit: cleanUp runs after the servers have stopped, and the process returns 0.
    cleanUp();
    return 0;
}
