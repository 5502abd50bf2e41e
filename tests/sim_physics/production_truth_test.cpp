// The production truth against the analytic shapes it comes from: every width edge lies on
// its level, the demux port passes its neighbours at its stated crosstalk, and the figures
// of the passband window bound the shape inside it.
#include "physics/device_model.h"
#include "physics/production_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kmrsim;

TEST(ProductionTruth, WidthEdgesLieOnTheirLevels) {
    for (const std::string name : {"dwdm", "demux", "notch"}) {
        SCOPED_TRACE(name);
        const DeviceModel d = DeviceModel::fromName(name);
        const auto truth = productionTruth(d);
        ASSERT_EQ(truth.size(), d.truth().size());
        for (size_t i = 0; i < truth.size(); ++i) {
            const ProductionChannelTruth &p = truth[i];
            SCOPED_TRACE(p.peakNm);
            ASSERT_EQ(p.widths.size(), kTruthWidthLevelsDb.size());
            for (const WidthTruth &w : p.widths) {
                SCOPED_TRACE(w.levelDb);
                if (!w.reached)
                    continue;
                EXPECT_NEAR(d.transmissionDb(w.leftNm), p.peakLevelDb + w.levelDb, 1e-6);
                EXPECT_NEAR(d.transmissionDb(w.rightNm), p.peakLevelDb + w.levelDb, 1e-6);
                EXPECT_LT(w.leftNm, p.peakNm);
                EXPECT_GT(w.rightNm, p.peakNm);
                if (w.levelDb == -3.0) {
                    EXPECT_NEAR(w.leftNm, d.truth()[i].leftNm, 1e-6);
                    EXPECT_NEAR(w.rightNm, d.truth()[i].rightNm, 1e-6);
                }
            }
            // Within the window the shape stays between -IL and -IL + ripple.
            if (name != "notch") {
                const double fromNm = kLightNmTHz / (p.gridTHz + kTruthWindowHalfGHz * 1e-3);
                const double toNm = kLightNmTHz / (p.gridTHz - kTruthWindowHalfGHz * 1e-3);
                for (double nm = fromNm; nm <= toNm; nm += 0.001) {
                    EXPECT_GE(d.transmissionDb(nm), -p.insertionLossDb - 1e-9);
                    EXPECT_LE(d.transmissionDb(nm), -p.insertionLossDb + p.rippleDb + 1e-9);
                }
            }
        }
    }
    // The notch never falls 20 dB below its base: that width is not there.
    const auto notch = productionTruth(DeviceModel::fromName("notch"));
    EXPECT_FALSE(notch[0].widths[4].reached);
    EXPECT_NEAR(notch[0].notchDepthDb, 20.0, 1e-9);
}

TEST(ProductionTruth, DemuxPassesItsNeighboursAtItsCrosstalk) {
    const DeviceModel d = DeviceModel::fromName("demux");
    ASSERT_EQ(d.bands().size(), 1u);
    const double top = -d.bands()[0].lossDb;
    struct Case {
        double gridTHz;
        double levelDb;
    } cases[] = {{193.0, top - d.adjacentCrosstalkDb()},
                 {193.2, top - d.adjacentCrosstalkDb()},
                 {192.9, top - d.farCrosstalkDb()},
                 {193.4, top - d.farCrosstalkDb()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gridTHz);
        for (double g = -12.5; g <= 12.5; g += 2.5)
            EXPECT_NEAR(d.transmissionDb(kLightNmTHz / (c.gridTHz + g * 1e-3)), c.levelDb, 1e-9);
    }
    const ProductionChannelTruth p = productionTruth(d)[0];
    EXPECT_NEAR(p.gridTHz, 193.1, 1e-12);
    EXPECT_NEAR(p.offsetGHz, 1.0, 0.01);
    EXPECT_NEAR(p.adjacentIsolationDb, d.adjacentCrosstalkDb() - (p.insertionLossDb + top), 1e-9);
    EXPECT_NEAR(p.nonAdjacentIsolationDb, d.farCrosstalkDb() - (p.insertionLossDb + top), 1e-9);
    EXPECT_LT(p.rippleDb, 0.5);
}
