/*
 * Implements the ctl subcommand. It parses options and gathers the remaining words into one
 * request, then finds the socket from the module port or as the only one in the COM folder. It
 * sends the request and maps the reply to output and an exit code.
 */
#include "control/ctl_client.h"

#include "control/control_socket.h"

#include "comport/com_path.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kmrsim {

namespace {

const char *kCtlUsage =
    "Usage: kmrsim ctl [--com-dir DIR] [--module-port N] COMMAND...\n"
    "Changes a running kmrsim through its control socket DIR/kmrsim-COMn.ctl.\n"
    "  device thru|dwdm|notch|demux\n"
    "                           the device under test from the next sweep on (the truth\n"
    "                           file is rewritten before the reply)\n"
    "  status                   module and laser ports, device, truth file\n"
    "--module-port picks the simulator when several share DIR (default: the only one).\n";

// The one control socket in the folder; throws when there is none or there are several.
std::string onlySocketIn(const std::string &comDir) {
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code form does not throw. A folder that cannot be read yields no entries and so
    // leads to the no-socket error.
    for (const auto &entry : std::filesystem::directory_iterator(comDir, ec)) {
        const std::string name = entry.path().filename().string();
        // Matches names starting with kmrsim-COM and ending in .ctl, whatever the port.
        if (name.rfind("kmrsim-COM", 0) == 0 && entry.path().extension() == ".ctl")
            found.push_back(entry.path().string());
    }
    if (found.empty())
        throw std::runtime_error("no kmrsim control socket in " + comDir +
                                 " (is kmrsim running with --com-dir " + comDir + "?)");
    // Thrown as invalid_argument rather than runtime_error, so this case exits with 1, not 2.
    if (found.size() > 1)
        throw std::invalid_argument("several simulators in " + comDir +
                                    "; choose one with --module-port N");
    return found.front();
}

} // namespace

int runControlClient(int argc, char **argv) {
    std::string comDir = kmr::comDirectory();
    int modulePort = 0;
    std::string request;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help wins wherever it stands, even after command words.
        if (arg == "--help" || arg == "-h") {
            std::cout << kCtlUsage;
            return 0;
        }
        // An option with no value after it falls through to the unknown-option check below.
        if ((arg == "--com-dir" || arg == "--module-port") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--com-dir") {
                comDir = value;
                continue;
            }
            char *end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            // Rejects empty text, trailing characters and ports outside 1..255, so "3x" and "0"
            // both fail.
            if (value.empty() || *end != '\0' || n < 1 || n > 255) {
                std::cerr << "kmrsim ctl: --module-port must be a number in 1..255\n";
                return 1;
            }
            modulePort = static_cast<int>(n);
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            std::cerr << "kmrsim ctl: unknown option " << arg << " (see kmrsim ctl --help)\n";
            return 1;
        }
        // Plain words in any position are joined with single spaces: "device" and "dwdm" become
        // "device dwdm".
        request += (request.empty() ? "" : " ") + arg;
    }
    if (request.empty()) {
        std::cerr << "kmrsim ctl: no command (see kmrsim ctl --help)\n";
        return 1;
    }
    try {
        const std::string path =
            modulePort > 0 ? controlSocketPath(comDir, modulePort) : onlySocketIn(comDir);
        const std::string reply = sendControlRequest(path, request);
        if (reply.rfind("ok", 0) == 0) {
            // Prints what follows "ok "; a bare "ok" prints an empty line.
            std::cout << (reply.size() > 3 ? reply.substr(3) : std::string()) << "\n";
            return 0;
        }
        std::cerr << "kmrsim ctl: " << (reply.rfind("error ", 0) == 0 ? reply.substr(6) : reply)
                  << "\n";
        return 1;
    } catch (const std::invalid_argument &e) {
        std::cerr << "kmrsim ctl: " << e.what() << "\n";
        return 1;
    } catch (const std::exception &e) {
        std::cerr << "kmrsim ctl: " << e.what() << "\n";
        return 2;
    }
}

} // namespace kmrsim
