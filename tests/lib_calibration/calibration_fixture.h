// A calibration record bound to its own slot partners, with the dialog hooks captured:
// boxes are recorded, and the file chooser answers with a path the test sets.
#pragma once

#include "cal_image_writer.h"

#include "base/job_state.h"
#include "base/library_settings.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "slots/dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace caltest {

// One message box as handed to the message handler: title, text and icon code.
struct Box {
    std::string title;
    std::string text;
    int icon;
};

// These are inline globals because the hooks are plain function pointers with no context. SetUp
// clears them so that each test sees only its own calls.
inline std::vector<Box> g_boxes;
inline std::string g_chosenPath; // empty: the chooser is cancelled
inline std::vector<std::string> g_chooserFilters;
inline std::vector<std::string> g_chooserInitialNames;

inline void RecordBox(const char *title, const char *text, int icon) {
    g_boxes.push_back({title, text, icon});
}

// Records every call. It returns 0, which cancels, when g_chosenPath is empty. Otherwise it copies
// the path, truncated to pathOutSize - 1 characters and NUL-terminated by snprintf, and returns 1.
inline int AnswerChooser(const char *filter, const char *initialName, char *pathOut,
                         int pathOutSize) {
    g_chooserFilters.push_back(filter);
    g_chooserInitialNames.push_back(initialName);
    if (g_chosenPath.empty())
        return 0;
    std::snprintf(pathOut, static_cast<size_t>(pathOutSize), "%s", g_chosenPath.c_str());
    return 1;
}

class CalibrationTest : public ::testing::Test {
protected:
    static constexpr int kSlot = 3;

    // Clearing the captured state before the hooks are installed and before Bind runs means any
    // box raised during binding is also kept.
    void SetUp() override {
        g_boxes.clear();
        g_chosenPath.clear();
        g_chooserFilters.clear();
        g_chooserInitialNames.clear();
        lumavo::SetMessageHandler(RecordBox);
        lumavo::SetFileChooser(AnswerChooser);
        // The record is bound to slot 3 with the fixture's own settings, job and reporter, which
        // the tests then read or change directly.
        doc->Bind(kSlot, settings, job, reporter);
        char pattern[] = "/tmp/lumavo-cal-XXXXXX";
        // mkdtemp rewrites XXXXXX inside the array itself, so the pattern must be a writable
        // local; dir keeps a copy of the result.
        dir = mkdtemp(pattern);
    }

    void TearDown() override {
        // The hooks are reset so that later tests in the same binary do not call into these
        // globals.
        lumavo::SetMessageHandler(nullptr);
        lumavo::SetFileChooser(nullptr);
        std::filesystem::remove_all(dir);
    }

    // Sends the pages in the given order; the result of the last one.
    int Deliver(const CalImageWriter &writer, std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 7}) {
        return DeliverTransmitted(writer.Transmitted(), order);
    }

    int DeliverTransmitted(const std::vector<uint8_t> &image,
                           std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 7}) {
        // Returns -1 when the order is empty. Otherwise it returns the result of the last
        // StoreCalibrationPage call, and earlier results are dropped.
        int result = -1;
        for (int page : order) {
            const auto message = CalImageWriter::CtabReply(image, page);
            result = doc->StoreCalibrationPage(message.data(), static_cast<int>(message.size()));
        }
        return result;
    }

    std::string WriteFile(const std::string &name, const std::vector<uint8_t> &bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::unique_ptr<lumavo::RUVizeDoc> doc = std::make_unique<lumavo::RUVizeDoc>();
    lumavo::ScanSettings settings;
    lumavo::JobState job;
    lumavo::LibrarySettings globals;
    // reporter is built from globals, and members are initialised in declaration order, so globals
    // must stay declared before it.
    lumavo::HostReporter reporter{globals};
    std::string dir;
};

} // namespace caltest
