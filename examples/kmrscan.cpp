// kmrscan: opens an analyzer module through liblumavo, connects to it (the library reads
// its calibration table), prints what the module says about itself, then runs one full
// scan and prints a summary of the spectrum.
//   kmrscan [portIndex [startNm stopNm speed points]]
//     portIndex 0 = COM1, default 5 = COM6; sweep default 1520 1570 nm at 100 nm/s, 10001 points
#include "lumavo.h"
#include "lumavo_info.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Installed as the library's message handler, so boxes the library would show go to stderr
// instead; the icon is ignored.
void PrintBox(const char *title, const char *text, int /*icon*/) {
    std::fprintf(stderr, "[library box] %s: %s\n", title, text);
}

// Reads argv[at] as an integer in [lo, hi]; false when it is not one.
bool IntArg(char **argv, int at, long lo, long hi, int &value) {
    char *end = nullptr;
    const long v = std::strtol(argv[at], &end, 10);
    // Rejects no digits (end at the start), trailing characters (such as "12x") and values outside
    // [lo, hi]; `value` is left unchanged on failure.
    if (end == argv[at] || *end != '\0' || v < lo || v > hi)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Turns a result from starting or polling a scan into text; several codes share one text, and any
// other code is "unexpected result".
const char *ScanFailure(int result) {
    switch (result) {
    case -2:
        return "sweep parameters refused";
    case -3:
        return "sweep out of range (longer than 20 s, or outside the calibrated range)";
    case -4:
        return "the module did not answer, or the scan could not start";
    case -5:
        return "not connected";
    case -6:
        return "no complete reply in time";
    case -8:
        return "no laser input";
    case -9:
        return "stopped";
    case -10:
    case -27:
    case -28:
        return "the module reported a laser trigger or sweep-clock fault";
    case -11:
        return "garbled reply";
    case -21:
        return "frequency clock did not match the calibration";
    case -23:
    case -24:
    case -25:
        return "a detector saturated";
    default:
        return "unexpected result";
    }
}

// Turns a connection result into text for the failure message.
const char *PortFailure(int result) {
    switch (result) {
    case -4:
        return "the module did not answer the calibration pages, or its calibration table was "
               "refused";
    case -1:
        return "invalid handle";
    default:
        return "unexpected result";
    }
}

} // namespace

// One full scan (CH-1, one sweep, fixed-count frame) and its summary; 0 on success.
int ScanAndSummarise(int handle, int startNm, int stopNm, int speed, int points) {
    std::printf("full scan %d .. %d nm at %d nm/s, %d points\n", startNm, stopNm, speed, points);
    // The 1 selects CH-1 with one sweep; anything but 1 means the scan never started.
    const int started = Lumavo_Start_Scan(handle, startNm, stopNm, speed, 1, points, 0, 0);
    if (started != 1) {
        std::fprintf(stderr, "FAILED: the scan did not start (%d: %s)\n", started,
                     ScanFailure(started));
        return 1;
    }
    // A sweep lasts at most 20 s; the blocks follow it at the link's speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    int status = 0;
    // A status of 0 means still running, so the loop ends with status 0 only when the deadline
    // passed.
    while ((status = Lumavo_Is_Scan_Done(handle)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (status == 0) {
        // Stops the scan on a time-out so the module is not left sweeping after the program exits.
        Lumavo_Stop_Scan(handle);
        std::fprintf(stderr, "FAILED: the scan did not end within 40 s\n");
        return 1;
    }
    if (status != 1) {
        std::fprintf(stderr, "FAILED: the scan ended with %d (%s)\n", status, ScanFailure(status));
        return 1;
    }
    // Both buffers hold exactly `points` values, the count passed to Get_ScanData; wavelengths
    // come in pm and are divided by 1000 to print nm.
    std::vector<float> wavelengthsPm(static_cast<size_t>(points)), levels(wavelengthsPm.size());
    const int got = Lumavo_Get_ScanData(handle, wavelengthsPm.data(), levels.data(), points, 0);
    if (got != 1) {
        std::fprintf(stderr, "FAILED: the spectrum could not be read (%d)\n", got);
        return 1;
    }
    // minmax_element gives the first smallest and the last largest level; `at` maps an iterator
    // into `levels` to the wavelength at the same index.
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    const auto at = [&](std::vector<float>::iterator it) {
        return wavelengthsPm[static_cast<size_t>(it - levels.begin())] / 1000.0;
    };
    std::printf("spectrum (reference removed, dB relative to the laser):\n");
    std::printf("  points         %d\n", points);
    std::printf("  range          %.3f .. %.3f nm\n", wavelengthsPm.front() / 1000.0,
                wavelengthsPm.back() / 1000.0);
    std::printf("  max level      %.3f dB at %.3f nm\n", *high, at(high));
    std::printf("  min level      %.3f dB at %.3f nm\n", *low, at(low));
    return 0;
}

int main(int argc, char **argv) {
    int portIndex = 5;
    int startNm = 1520, stopNm = 1570, speed = 100, points = 10001;
    // Only 0, 1 or 5 arguments are accepted, so 2 to 4 arguments fail; port indices 0..29 cover
    // COM1..COM30, and points go up to 20001.
    const bool argsOk =
        (argc == 1 || argc == 2 || argc == 6) && (argc < 2 || IntArg(argv, 1, 0, 29, portIndex)) &&
        (argc < 6 || (IntArg(argv, 2, 1, 100000, startNm) && IntArg(argv, 3, 1, 100000, stopNm) &&
                      IntArg(argv, 4, 1, 100000, speed) && IntArg(argv, 5, 1, 20001, points)));
    if (!argsOk) {
        std::fprintf(stderr,
                     "usage: %s [portIndex 0..29 [startNm stopNm speed points 1..20001]]\n"
                     "  (0 = COM1, default 5 = COM6; default sweep 1520 1570 100 10001)\n",
                     argv[0]);
        return 2;
    }
    Lumavo_Set_Message_Handler(&PrintBox);
    Lumavo_Initialize_Lib(1);

    // Zero-filled with one byte more than eight, so the text ends with a terminator as long as the
    // library writes no more than eight characters.
    char version[9] = {};
    Lumavo_Get_Lib_Version(version);
    std::printf("liblumavo version %s\n", version);

    // A negative handle means the port did not open; the message shows the COM number, the index
    // plus one.
    const int handle = Lumavo_Initialize_Port(portIndex);
    if (handle < 0) {
        std::fprintf(stderr,
                     "FAILED: cannot open COM%d (port index %d): no such port in $KMR_COM_DIR, "
                     "or it is busy\n",
                     portIndex + 1, portIndex);
        return 1;
    }
    std::printf("opened COM%d as handle %d\n", portIndex + 1, handle);

    // Connecting loads the calibration table; from here on every failure path releases the handle
    // before returning.
    const int connected = Lumavo_Initialize_Connection(handle);
    if (connected != 1) {
        std::fprintf(stderr, "FAILED: connection to the module on COM%d gave %d: %s\n",
                     portIndex + 1, connected, PortFailure(connected));
        Lumavo_Release(handle);
        return 1;
    }
    std::printf("connected: calibration table loaded\n");

    // Raw information block, turned into named fields by Lumavo_Decode_Info.
    unsigned char info[150] = {};
    const int got = Lumavo_Get_Info(handle, info);
    if (got != 1) {
        std::fprintf(stderr, "FAILED: module information gave %d (%s)\n", got,
                     got == -4 ? "the module did not answer SNFV" : "not connected");
        Lumavo_Release(handle);
        return 1;
    }
    LumavoInfo decoded;
    Lumavo_Decode_Info(info, &decoded);
    std::printf("module information:\n");
    std::printf("  P/N            %s\n", decoded.partNumber);
    std::printf("  S/N            %s\n", decoded.serialNumber);
    std::printf("  M/D            %s\n", decoded.manufactureDate);
    std::printf("  F/V            %s\n", decoded.firmwareVersion);
    std::printf("  H/V            %s\n", decoded.hardwareVersion);
    std::printf("  model          %s\n", decoded.modelName);
    std::printf("  input channels %d\n", decoded.inputChannels);
    std::printf("  power range    %.3f .. %.3f nm\n", decoded.powerRangeStartPm / 1000.0,
                decoded.powerRangeStopPm / 1000.0);
    std::printf("  clock range    %.3f .. %.3f nm\n", decoded.clockRangeStartPm / 1000.0,
                decoded.clockRangeStopPm / 1000.0);

    // A missing or silent laser is only reported here; the scan is still attempted and reports its
    // own failure.
    const int tls = KVR_Lumavo::Lumavo_Is_TLS_On(handle);
    std::printf("  laser input    %s\n", tls == 1    ? "present"
                                         : tls == -8 ? "not detected"
                                                     : "no answer");
    // The handle is released whatever the scan gave, and the scan's 0 or 1 becomes the exit code.
    const int result = ScanAndSummarise(handle, startNm, stopNm, speed, points);
    Lumavo_Release(handle);
    return result;
}
