// Frequency-clock files (*.fclk): the clock table of a module with an external clock.
// Little-endian, 4-byte elements: count, four format words, five spare words, then the
// frequencies (MHz, ascending) and the wavelengths (float nm, descending).
#include "base/job_state.h"
#include "base/reporter.h"
#include "calibration/calibration_texts.h"
#include "calibration/line_spacing.h"
#include "calibration/ruvize_doc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumavo {

namespace {

constexpr int kHeaderBytes = 40;
constexpr int32_t kFormatWords[4] = {2, 0, 1, 9};
constexpr int32_t kMinimumLines = 101;

uint32_t LittleEndian32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct FileCloser {
    std::FILE *file;
    ~FileCloser() {
        if (file != nullptr)
            std::fclose(file);
    }
};

void ShowWrongFile(Reporter &reporter) {
    reporter.Show(kApplicationTitle, kWrongFclkFileText, BoxIcon::Error);
}

} // namespace

int RUVizeDoc::LoadFrequencyClockFile() {
    std::string path;
    if (reporter_ == nullptr || !reporter_->ChooseFile(kFclkFilter, kFclkInitialName, path))
        return 0;
    return ReadFrequencyClockFile(path.c_str());
}

int RUVizeDoc::ReadFrequencyClockFile(const char *path) {
    if (job_ == nullptr || reporter_ == nullptr)
        return 0;
    job_->FclkLoaded = 0;
    FileCloser closer{std::fopen(path, "rb")};
    if (closer.file == nullptr)
        return 0;

    uint8_t header[kHeaderBytes];
    if (std::fread(header, 1, sizeof header, closer.file) != sizeof header) {
        ShowWrongFile(*reporter_);
        return 0;
    }
    const auto count = static_cast<int32_t>(LittleEndian32(header));
    bool formatOk = true;
    for (int i = 0; i < 4; ++i)
        formatOk =
            formatOk && static_cast<int32_t>(LittleEndian32(header + 4 + 4 * i)) == kFormatWords[i];
    // More lines than the record holds would overrun it: such a file is as wrong as one
    // with too few.
    if (!formatOk || count < kMinimumLines || count > kMaxClockLines) {
        ShowWrongFile(*reporter_);
        return 0;
    }

    // Read into scratch first so that a truncated file leaves the previous table whole.
    uint8_t lines[2 * 4 * kMaxClockLines];
    const size_t bytes = static_cast<size_t>(count) * 8;
    if (std::fread(lines, 1, bytes, closer.file) != bytes) {
        ShowWrongFile(*reporter_);
        return 0;
    }

    // A wavelength that is no number would make the clock's range (and every sweep's
    // check against it) meaningless.
    float wavelengths[kMaxClockLines];
    for (int i = 0; i < count; ++i) {
        const uint32_t bits = LittleEndian32(lines + 4 * (count + i));
        std::memcpy(&wavelengths[i], &bits, sizeof bits);
        if (!std::isfinite(wavelengths[i])) {
            ShowWrongFile(*reporter_);
            return 0;
        }
    }

    ClockCount = count;
    for (int i = 0; i < count; ++i) {
        ClockTable[i] = static_cast<int32_t>(LittleEndian32(lines + 4 * i));
        ClockWavelengths[i] = wavelengths[i];
    }
    MeanLineSpacingGhz(ClockTable, ClockCount, CalFsr);
    FclkStop = ClockWavelengths[0];
    FclkStart = ClockWavelengths[count - 1];
    job_->FclkLoaded = 1;
    return 1;
}

} // namespace lumavo
