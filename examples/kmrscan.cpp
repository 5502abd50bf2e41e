// kmrscan: opens an analyzer module through liblumavo, connects to it (the library reads
// its calibration table) and prints what the module says about itself.
//   kmrscan [portIndex]     portIndex 0 = COM1; default 5 = COM6
#include "lumavo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void PrintBox(const char *title, const char *text, int /*icon*/) {
    std::fprintf(stderr, "[library box] %s: %s\n", title, text);
}

// A zero-padded text field of the information block.
std::string Field(const unsigned char *info, int at, int length) {
    std::string s;
    for (int i = at; i < at + length && info[i] != 0; ++i)
        s += static_cast<char>(info[i]);
    return s;
}

int32_t BigEndian32(const unsigned char *info, int at) {
    return static_cast<int32_t>(static_cast<uint32_t>(info[at]) << 24 |
                                static_cast<uint32_t>(info[at + 1]) << 16 |
                                static_cast<uint32_t>(info[at + 2]) << 8 | info[at + 3]);
}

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

int main(int argc, char **argv) {
    int portIndex = 5;
    if (argc > 1) {
        char *end = nullptr;
        const long v = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || v < 0 || v > 29) {
            std::fprintf(stderr, "usage: %s [portIndex 0..29]   (0 = COM1, default 5 = COM6)\n",
                         argv[0]);
            return 2;
        }
        portIndex = static_cast<int>(v);
    }
    Lumavo_Set_Message_Handler(&PrintBox);
    Lumavo_Initialize_Lib(1);

    char version[9] = {};
    Lumavo_Get_Lib_Version(version);
    std::printf("liblumavo version %s\n", version);

    const int handle = Lumavo_Initialize_Port(portIndex);
    if (handle < 0) {
        std::fprintf(stderr,
                     "FAILED: cannot open COM%d (port index %d): no such port in $KMR_COM_DIR, "
                     "or it is busy\n",
                     portIndex + 1, portIndex);
        return 1;
    }
    std::printf("opened COM%d as handle %d\n", portIndex + 1, handle);

    const int connected = Lumavo_Initialize_Connection(handle);
    if (connected != 1) {
        std::fprintf(stderr, "FAILED: connection to the module on COM%d gave %d: %s\n",
                     portIndex + 1, connected, PortFailure(connected));
        Lumavo_Release(handle);
        return 1;
    }
    std::printf("connected: calibration table loaded\n");

    unsigned char info[150] = {};
    const int got = Lumavo_Get_Info(handle, info);
    if (got != 1) {
        std::fprintf(stderr, "FAILED: module information gave %d (%s)\n", got,
                     got == -4 ? "the module did not answer SNFV" : "not connected");
        Lumavo_Release(handle);
        return 1;
    }
    std::printf("module information:\n");
    std::printf("  P/N            %s\n", Field(info, 0, 20).c_str());
    std::printf("  S/N            %s\n", Field(info, 20, 20).c_str());
    std::printf("  M/D            %s\n", Field(info, 40, 10).c_str());
    std::printf("  F/V            %s\n", Field(info, 50, 8).c_str());
    std::printf("  H/V            %s\n", Field(info, 58, 12).c_str());
    std::printf("  model          %s\n", Field(info, 72, 20).c_str());
    std::printf("  input channels %d\n", info[93]);
    std::printf("  power range    %.3f .. %.3f nm\n", BigEndian32(info, 94) / 1000.0,
                BigEndian32(info, 98) / 1000.0);
    std::printf("  clock range    %.3f .. %.3f nm\n", BigEndian32(info, 102) / 1000.0,
                BigEndian32(info, 106) / 1000.0);

    const int tls = KVR_Lumavo::Lumavo_Is_TLS_On(handle);
    std::printf("  laser input    %s\n", tls == 1    ? "present"
                                         : tls == -8 ? "not detected"
                                                     : "no answer");
    Lumavo_Release(handle);
    return 0;
}
