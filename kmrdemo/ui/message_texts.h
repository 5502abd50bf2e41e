// The program's own messages beyond each step's fixed texts, kept in both languages the
// way the caption tables keep their pairs. "%1", "%2" stand for the values a message
// carries (a file name, a count); both columns use the same ones.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kmrdemo {

enum class Message {
    WorkbookNotCreated,   // %1 file
    WorkbookNotSaved,     // %1 file, %2 the writer's reason
    WorkbookNotReplaced,  // %1 file
    RepeatFileNotOpened,  // %1 file, %2 the system's reason
    RepeatFileNotWritten, // %1 file, %2 the system's reason
    LengthsDiffer,        // %1 wavelengths, %2 levels
    TooFewPoints,         // %1 points, %2 needed
    WavelengthsNotRising, // %1 step in nm
    ScanStopped,
    ScanTimedOut,
    ScanNoData,
    BackgroundMissing,
    BackgroundTooShort,
    RepeatEnded,
    DataLengthRefused,   // %1 the length, %2 the largest
    PlotPictureNotSaved, // %1 file, %2 the system's reason
    MeasurementFault,    // the measurement step's fault box
    MeasurementFailed,   // %1 the cycle's status name; the last row
};

struct MessageRow {
    Message id;
    const char *english;
    const char *chinese;
};

std::span<const MessageRow> messageTable();

// The message in the language given (2 Chinese, anything else English), values put in.
std::string messageText(Message id, int languageMode, const std::vector<std::string> &values = {});

} // namespace kmrdemo
