// kmrsim as a peer on a real pty: a sweep of the dwdm device read back block by block and
// held against the truth file it wrote, the trigger time-out of a laser that does not sweep,
// and a bad checksum in the middle of a block sequence.
#include "band_truth.h"
#include "mini_decoder.h"
#include "raw_port.h"

#include "physics/laser_model.h"
#include "physics/physical_calibration.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
using kmrsim::CalibrationContent;

namespace {

constexpr uint16_t kRate = 20000;

std::vector<uint16_t> sweepWords(int firstKind, int count) {
    return {static_cast<uint16_t>(firstKind << 8 | 1), static_cast<uint16_t>(count),
            static_cast<uint16_t>(std::min(count, 5000)), 0, kRate};
}

std::vector<uint16_t> fetch(kmrtest::RawPort &c, const std::string &word, int count) {
    std::vector<uint16_t> out;
    while (static_cast<int>(out.size()) < count) {
        c.send(word, {static_cast<uint16_t>(out.size()),
                      static_cast<uint16_t>(std::min(5000, count - static_cast<int>(out.size())))});
        auto f = c.receive(3s);
        if (!f || f->word != word || f->words.size() < 3)
            throw std::runtime_error("no block for " + word);
        out.insert(out.end(), f->words.begin() + 3, f->words.end());
    }
    return out;
}

TEST(PtyScan, DwdmSweepReadsBackAsItsTruth) {
    const int model = 1, kind = 2;
    kmrtest::SimProcess sim({"--no-laser", "--device", "dwdm", "--noise", "off", "--model", "1",
                             "--clock-kind", "2", "--sweep-start", "1550", "--sweep-stop", "1558",
                             "--sweep-speed", "40"});
    kmrtest::RawPort c(sim.comDir() + "/COM6");
    const int n = 4000; // 8 nm at 40 nm/s in 0.2 s, 20,000 samples a second
    c.send("TLSS", sweepWords(1, n));
    auto first = c.receive(5s);
    ASSERT_TRUE(first && first->checksumOk);
    ASSERT_EQ(first->word, "REFC");
    const int reading = static_cast<int16_t>(first->words[1]);
    const std::vector<uint16_t> ref = fetch(c, "REFC", n), sign = fetch(c, "SIGN", n);

    const std::vector<kmrtest::BandTruth> truth =
        kmrtest::ReadBandTruth(sim.comDir() + "/kmrsim-truth.json");
    ASSERT_EQ(truth.size(), 8u);

    const CalibrationContent content = kmrsim::physicalCalibrationContent(model, kind);
    const kmrsim::SweepPlan plan{1550.0, 1558.0, 40.0};
    int inside = 0;
    for (size_t ch = 1; ch < truth.size(); ++ch) { // the first lies past 1556 nm: all do
        const double centre = truth[ch].centreNm;
        if (centre < 1550.5 || centre > 1557.5)
            continue;
        // The sample the laser was at the channel's centre, by the sweep's own truth.
        int i = 0;
        while (i < n - 1 && plan.wavelengthAt(i / double(kRate)) < centre)
            ++i;
        auto dbm = [&](physicstest::Channel chn, uint16_t w) {
            return physicstest::levelToDbm(content, chn, physicstest::decodeWord(content, chn, w),
                                           reading);
        };
        const double measured = dbm(physicstest::Sign, sign[i]) - dbm(physicstest::Ref, ref[i]) -
                                physicstest::correctionDb(content, false, centre);
        EXPECT_NEAR(measured, truth[ch].levelDb, 0.01) << "channel at " << centre;
        ++inside;
    }
    EXPECT_GE(inside, 5);
}

TEST(PtyScan, LaserThatDoesNotSweepEndsInTriggerTimeout) {
    kmrtest::SimProcess sim(std::vector<std::string>{}); // the laser is there, idle
    kmrtest::RawPort c(sim.comDir() + "/COM6");
    c.send("TLSS", sweepWords(0, 1000));
    auto r = c.receive(5s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word, "TRIG");
    EXPECT_EQ(r->words.at(0), 4);
}

TEST(PtyScan, BadChecksumInTheMiddleOfTheBlocks) {
    kmrtest::SimProcess sim(
        {"--no-laser", "--block-fault", "bad-checksum", "--block-fault-at", "2"});
    kmrtest::RawPort c(sim.comDir() + "/COM6");
    c.send("TLSS", sweepWords(0, 9000));
    ASSERT_TRUE(c.receive(5s)->checksumOk);
    std::vector<bool> ok;
    for (uint16_t off : {5000, 0, 5000}) {
        c.send("SIGN", {off, 4000});
        auto r = c.receive(3s);
        ASSERT_TRUE(r);
        ok.push_back(r->checksumOk);
    }
    EXPECT_EQ(ok, (std::vector<bool>{true, false, true}));
}

} // namespace
