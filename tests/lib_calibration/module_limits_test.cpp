// Two modules of different models in one library: each judges saturation by the limits of
// its own calibration table, whichever table was read last.
#include "../lib_data/reply_frames.h"
#include "cal_image_writer.h"

#include "data/data_limits.h"
#include "scan/module.h"
#include "slots/dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace caltest {
namespace {

std::vector<std::string> g_texts;
void RecordText(const char *, const char *text, int) {
    g_texts.push_back(text);
}

int LoadTable(lumavo::Module &module, int modelType) {
    const auto image = CalImageWriter::Typical(modelType).Transmitted();
    int result = 0;
    for (int page = 0; page < lumavo::kCalPageCount; ++page) {
        const auto reply = CalImageWriter::CtabReply(image, page);
        result = module.doc.StoreCalibrationPage(reply.data(), static_cast<int>(reply.size()));
    }
    return result;
}

TEST(ModuleLimits, EachModuleIsJudgedByItsOwnTable) {
    lumavo::SetMessageHandler(RecordText);
    lumavo::LibrarySettings library;
    lumavo::HostReporter reporter{library};
    // The KMR-200 is connected first; the KMR-100's table is the one read last.
    auto kmr200 = std::make_unique<lumavo::Module>(0, library, reporter);
    auto kmr100 = std::make_unique<lumavo::Module>(1, library, reporter);
    ASSERT_EQ(LoadTable(*kmr200, 1), 1);
    ASSERT_EQ(LoadTable(*kmr100, 0), 1);

    // A CH-3 peak of 20000 counts: about 43000 log-coded on a KMR-200 (limit 48000),
    // 20000 plain on a KMR-100 (limit 15800).
    struct Case {
        const char *name;
        lumavo::Module &module;
        int error;
    };
    const Case cases[] = {{"KMR-200", *kmr200, 0}, {"KMR-100", *kmr100, lumavo::kCh3Saturated}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_texts.clear();
        c.module.settings.SampleCount = 4;
        c.module.job.StopFlag = 0;
        c.module.job.LastError = 0;
        c.module.data.ResetChannel(lumavo::kDataRef);
        const auto block = datatest::SampleBlock(lumavo::kDataRef, 0, {10, 20000, 10, 10});
        EXPECT_EQ(c.module.data.DecodeSampleBlock(block.data(), static_cast<int>(block.size()),
                                                  lumavo::kDataRef),
                  1);
        EXPECT_EQ(c.module.job.LastError.load(), c.error);
        EXPECT_EQ(c.module.job.StopFlag.load(), c.error != 0 ? 1 : 0);
        EXPECT_EQ(g_texts.size(), c.error != 0 ? 1u : 0u);
    }
    lumavo::SetMessageHandler(nullptr);
}

} // namespace
} // namespace caltest
