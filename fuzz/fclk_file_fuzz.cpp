// Frequency-clock files as a user may pick them: any bytes, read through a real file,
// then checked against sweeps as a scan start does.
#include "fuzz_slot.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string &ScratchPath() {
    static const std::string path = [] {
        char name[] = "/tmp/lumavo-fuzz-fclk-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        ::close(fd);
        return std::string(name);
    }();
    return path;
}

struct RemoveAtExit {
    ~RemoveAtExit() { std::remove(ScratchPath().c_str()); }
} g_removeAtExit;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &path = ScratchPath();
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    fuzzslot::Slot slot;
    if (slot.doc->ReadFrequencyClockFile(path.c_str()) != 1)
        return 0;
    // The file's range counts for a table whose clock is a list of lines.
    slot.doc->ClockKind = 2;
    const int sweeps[][2] = {{1500, 1600}, {1520, 1570}, {0, 0}, {INT_MIN, INT_MAX}};
    for (const auto &sweep : sweeps)
        slot.doc->CheckCalibrationRange(sweep[0], sweep[1]);
    return 0;
}
