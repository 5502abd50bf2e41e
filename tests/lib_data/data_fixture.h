// A data set bound to its own slot partners, with the box hook captured, and builders
// for the module's sample-block and logging replies.
#pragma once

#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "scan/scan_settings.h"
#include "slots/dialogs.h"
#include "slots/library_globals.h"
#include "slots/slot_table.h"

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

// A reply frame: 0xAA, the code, word count, status 0, the header words, the words,
// and the byte sum from the code to the last word.
inline std::vector<uint8_t> Frame(const char *code, const std::vector<uint16_t> &header,
                                  const std::vector<uint16_t> &words) {
    std::vector<uint8_t> m;
    m.reserve(13 + 2 * (header.size() + words.size()));
    m.push_back(0xAA);
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<uint8_t>(code[i]));
    const size_t count = 1 + header.size() + words.size();
    m.push_back(static_cast<uint8_t>(count >> 8));
    m.push_back(static_cast<uint8_t>(count));
    const auto put = [&m](uint16_t w) {
        m.push_back(static_cast<uint8_t>(w >> 8));
        m.push_back(static_cast<uint8_t>(w));
    };
    put(0); // status
    for (uint16_t w : header)
        put(w);
    for (uint16_t w : words)
        put(w);
    unsigned sum = 0;
    for (size_t i = 1; i < m.size(); ++i)
        sum += m[i];
    put(static_cast<uint16_t>(sum));
    return m;
}

inline const char *BlockCode(int channel) {
    static const char *const codes[] = {"SIGN", "REFC", "RULE", "TIAS"};
    return codes[channel];
}

// A sample block; countField overrides the count word (default: the number of samples).
inline std::vector<uint8_t> SampleBlock(int channel, int16_t reading,
                                        const std::vector<uint16_t> &samples, int countField = -1) {
    const uint16_t n = static_cast<uint16_t>(countField >= 0 ? countField : samples.size());
    return Frame(BlockCode(channel), {static_cast<uint16_t>(reading), n}, samples);
}

inline std::vector<uint8_t> LogReply(const std::vector<uint16_t> &values, int countField = -1) {
    const uint16_t n = static_cast<uint16_t>(countField >= 0 ? countField : values.size());
    return Frame("DLOG", {n}, values);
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
        doc->Bind(kSlot, settings, slots, globals);
        data->Bind(kSlot, *doc, settings, slots, globals);
        slots.StopFlag[kSlot] = 0;
        slots.LastError[kSlot] = 0;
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
    lumavo::SlotTable slots;
    lumavo::LibraryGlobals globals;
};

} // namespace datatest
