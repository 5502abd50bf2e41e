// A data set bound to its own slot partners, with the box hook captured, and builders
// for the module's sample-block and logging replies.
#pragma once

#include "reply_frames.h"

#include "base/job_state.h"
#include "base/library_settings.h"
#include "base/scan_settings.h"
#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "slots/dialogs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace datatest {

struct Box {
    std::string title;
    std::string text;
    int icon;
};

inline std::vector<Box> g_boxes;

inline void RecordBox(const char *title, const char *text, int icon) {
    g_boxes.push_back({title, text, icon});
}

// Parameterised cases carry their own test name (a field `name`).
struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P> &info) const {
        return info.param.name;
    }
};

class DataTest : public ::testing::Test {
protected:
    static constexpr int kSlot = 2;

    void SetUp() override {
        g_boxes.clear();
        lumavo::SetMessageHandler(RecordBox);
        doc->Bind(kSlot, settings, job, reporter);
        data->Bind(kSlot, *doc, settings, job, globals, reporter);
        job.StopFlag = 0;
        job.LastError = 0;
    }

    void TearDown() override { lumavo::SetMessageHandler(nullptr); }

    int Decode(const std::vector<uint8_t> &message, int channel) {
        return data->DecodeSampleBlock(message.data(), static_cast<int>(message.size()), channel);
    }

    // Delivers a whole channel as the scan fetches it: reset, then blocks of 5000.
    int DeliverChannel(int channel, const std::vector<uint16_t> &samples, int16_t reading = 0) {
        data->ResetChannel(channel);
        int done = 0;
        for (size_t at = 0; at < samples.size() && done == 0; at += 5000) {
            const size_t end = std::min(samples.size(), at + 5000);
            done =
                Decode(SampleBlock(channel, reading, {samples.begin() + at, samples.begin() + end}),
                       channel);
        }
        return done;
    }

    std::unique_ptr<lumavo::RUVizeDoc> doc = std::make_unique<lumavo::RUVizeDoc>();
    std::unique_ptr<lumavo::RUVize_Data> data = std::make_unique<lumavo::RUVize_Data>();
    lumavo::ScanSettings settings;
    lumavo::JobState job;
    lumavo::LibrarySettings globals;
    lumavo::HostReporter reporter{globals};
};

} // namespace datatest
