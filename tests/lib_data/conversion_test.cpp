// Level conversion to dBm against a slow reference, and its degenerate tables.
#include "data_fixture.h"
#include "level_tables.h"

#include "data/data_limits.h"

#include <ostream>

namespace datatest {
namespace {

// Each table gives one level row for each of the two reference points and the dBm at each
// breakpoint. Levels fall as power falls.
const LevelTable kThree{{60000, 30000, 2000}, {62000, 31000, 2500}, {5.0, -20.0, -60.0}};
const LevelTable kFifteen{{65000, 60000, 55000, 50000, 45000, 40000, 35000, 30000, 25000, 20000,
                           15000, 10000, 6000, 3000, 1000},
                          {64000, 59500, 54000, 49800, 44000, 39000, 35500, 29000, 24000, 20500,
                           14000, 10100, 5900, 2800, 1100},
                          {9.0, 6.5, 3.1, 0.2, -3.3, -6.9, -10.0, -14.5, -19.1, -24.4, -30.0, -36.2,
                           -44.4, -52.3, -64.9}};

struct ConversionCase {
    const char *name;
    int channel;
    const LevelTable *table;
    int16_t reading;
    int16_t point0, point1;
};
// Gives each parameterised case its name in test output.
void PrintTo(const ConversionCase &c, std::ostream *os) {
    *os << c.name;
}

class ConversionTest : public DataTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, MatchesTheReferenceOverAndBeyondTheTable) {
    const ConversionCase c = GetParam();
    // Install puts the table into the level-table slot of the given channel.
    Install(*doc, c.channel, *c.table);
    doc->RefPoints[0] = c.point0;
    doc->RefPoints[1] = c.point1;
    data->BlockReading = c.reading;

    std::vector<float> values;
    // Inputs from 0 to 70000 reach past both ends of every table, so extrapolation is covered too.
    for (int x = 0; x <= 70000; x += 37)
        values.push_back(static_cast<float>(x));
    std::vector<float> converted = values;
    data->ConvertToPower(converted.data(), static_cast<int>(converted.size()), c.channel);

    // LevelsAt blends the two rows according to where the reading sits between the two reference
    // points. LevelNow must match it exactly.
    const std::vector<double> levels = LevelsAt(*c.table, c.reading, c.point0, c.point1);
    for (size_t k = 0; k < levels.size(); ++k)
        ASSERT_EQ(doc->LevelNow[k], levels[k]) << "breakpoint " << k;
    for (size_t i = 0; i < values.size(); ++i) {
        const double expected = ReferencePower(values[i], levels, c.table->powerDbm);
        // The tolerance is relative above 1 dB and an absolute 2e-5 below.
        ASSERT_NEAR(converted[i], expected, 2e-5 * std::max(1.0, std::fabs(expected)))
            << "level " << values[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ConversionTest,
    ::testing::Values(ConversionCase{"SignBetweenPoints", 0, &kThree, 253, 200, 300},
                      ConversionCase{"RefAtFirstPoint", 1, &kThree, -100, -100, 400},
                      ConversionCase{"TiasBeyondSecondPoint", 3, &kThree, 612, 250, 450},
                      ConversionCase{"FifteenBreakpoints", 0, &kFifteen, 277, 250, 300},
                      ConversionCase{"FifteenBelowFirstPoint", 3, &kFifteen, -31, 250, 300}),
    CaseName());

TEST_F(DataTest, EqualCalibrationPointsUseTheFirstRowInsteadOfDividingByZero) {
    Install(*doc, 0, kThree);
    // With equal points there is no fraction to take, so the levels are the first row: breakpoint
    // 1 gives 30000.
    doc->RefPoints[0] = doc->RefPoints[1] = 250;
    data->BlockReading = 300;
    float x = 45000.0f;
    data->ConvertToPower(&x, 1, 0);
    EXPECT_EQ(doc->LevelNow[1], 30000);
    EXPECT_NEAR(x, ReferencePower(45000.0, {60000, 30000, 2000}, kThree.powerDbm), 1e-4);
}

TEST_F(DataTest, FlatSegmentGivesMinus75AndTooFewBreakpointsGiveZero) {
    // Breakpoints 2 and 3 share the level 20000, so that segment has no slope.
    const LevelTable flat{{50000, 20000, 20000}, {50000, 20000, 20000}, {0.0, -30.0, -40.0}};
    Install(*doc, 0, flat);
    doc->RefPoints[1] = 10;
    float x[2] = {10000.0f, 30000.0f};
    data->ConvertToPower(x, 2, 0);
    // 10000 lies below the flat pair and gives the fixed -75 dBm rather than a division by zero.
    EXPECT_FLOAT_EQ(x[0], -75.0f);
    // 30000 lies between 50000 (0 dB) and 20000 (-30 dB): -30 + 10000/30000·30 = -20.
    EXPECT_FLOAT_EQ(x[1], -20.0f);

    // With a single breakpoint no segment exists, and every value becomes 0.
    doc->BreakpointCount = 1;
    float y[3] = {100.0f, 200.0f, 300.0f};
    data->ConvertToPower(y, 3, 0);
    EXPECT_FLOAT_EQ(y[0], 0.0f);
    EXPECT_FLOAT_EQ(y[2], 0.0f);
}

TEST_F(DataTest, ChannelWithoutTableKeepsTheLastBlendedLevels) {
    Install(*doc, 0, kThree);
    doc->RefPoints[1] = 10;
    float x = 1.0f;
    data->ConvertToPower(&x, 1, 0);
    const int32_t before = doc->LevelNow[0];
    data->BlockReading = 5;
    // Channel 2 has no level table, so the blended levels from the channel-0 call stay untouched.
    data->ConvertToPower(&x, 1, 2);
    EXPECT_EQ(doc->LevelNow[0], before);
}

struct RefLevelCase {
    const char *name;
    float level; // counts mapping to the reference maximum
    int tooLow;
};
void PrintTo(const RefLevelCase &c, std::ostream *os) {
    *os << c.name;
}

class ReferenceLevelTest : public DataTest, public ::testing::WithParamInterface<RefLevelCase> {};

TEST_P(ReferenceLevelTest, ReferenceBelowMinus15DbmIsTooLow) {
    // 60 dB over 15000 counts: 11250 counts are -15.0 dBm exactly, 11225 are -15.1.
    Install(*doc, 1, LevelTable{{15000, 0}, {15000, 0}, {0.0, -60.0}});
    doc->RefPoints[1] = 10;
    const RefLevelCase c = GetParam();
    // The middle value is the block's largest. The low outer values show that the block's maximum,
    // not every sample, decides RefTooLow.
    float values[3] = {1000.0f, c.level, 500.0f};
    data->ConvertToPower(values, 3, 1);
    EXPECT_EQ(data->RefTooLow, c.tooLow) << values[1];
}

INSTANTIATE_TEST_SUITE_P(Limit, ReferenceLevelTest,
                         ::testing::Values(RefLevelCase{"Minus15IsUsable", 11250.0f, 0},
                                           RefLevelCase{"Minus15Point1IsTooLow", 11225.0f, 1},
                                           RefLevelCase{"Strong", 14000.0f, 0}),
                         CaseName());

} // namespace
} // namespace datatest
