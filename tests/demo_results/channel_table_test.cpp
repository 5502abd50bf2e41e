/*
 * Checks the table text that channelTableText builds from channel results and how FillChannelTable
 * puts it into a QTableWidget. The text is a header row, a unit row and one row per listed
 * channel, padded so that at least 24 rows sit below the header. The filled grid has five columns,
 * a blue unit row and black channel rows, and a second fill replaces the first. The file also
 * checks the result caption in language modes 1 and 2.
 */
#include "results/channel_table.h"
#include "ui/win_color.h"

#include <QTableWidget>
#include <gtest/gtest.h>

namespace kmrdemo {
namespace {

// Entry k has wavelength 1530 + 0.8k nm, bandwidth 0.4 and level -1 - 0.1k, so every entry lies
// above 1 nm and is listed as a channel.
ChannelResults channels(int n) {
    ChannelResults r;
    for (int k = 0; k < n; ++k)
        r.push_back({1530.0f + 0.8f * float(k), 0.4f, -1.0f - 0.1f * float(k)});
    return r;
}

TEST(ChannelTable, HasAtLeast24RowsBelowTheHeader) {
    // Each pair is a channel count and the expected row count, which is 1 + max(24, count + 1): 30
    // channels give 32 rows, 24 give 26, and 23, 3 or 0 give the minimum of 25.
    const struct { int count, rows; } cases[] = {{30, 32}, {3, 25}, {0, 25}, {23, 25}, {24, 26}};
    for (const auto &c : cases) {
        ChannelTableText t = channelTableText(channels(c.count), c.count, SpectrumMode::DeviceLoss);
        EXPECT_EQ(t.rowCount, c.rows) << c.count;
        QTableWidget grid;
        FillChannelTable(grid, t);
        EXPECT_EQ(grid.rowCount(), c.rows) << c.count;
        EXPECT_EQ(grid.columnCount(), 5);
    }
}

TEST(ChannelTable, HeadersAndUnitsFollowTheMode) {
    const ChannelTableText laser = channelTableText({}, 0, SpectrumMode::LaserPower);
    const ChannelTableText device = channelTableText({}, 0, SpectrumMode::DeviceLoss);
    EXPECT_EQ(laser.header, (std::vector<std::string>{"      ", " Center WL ", " Center FQ ",
                                                      " Bandwidth ", " Peak Power "}));
    EXPECT_EQ(device.header[4], " Ins. Loss ");
    EXPECT_EQ(laser.units, (std::vector<std::string>{"#", "(nm)", "(THz)", "(nm)", "(dBm)"}));
    EXPECT_EQ(device.units[4], "(dB)");
}

TEST(ChannelTable, ListsChannelsInBlackUnderTheBlueUnitRowSkippingEmptyOnes) {
    // The two skipped entries do not use up channel numbers, so the fourth entry appears as
    // channel 2 on row 3, directly after channel 1 on row 2.
    ChannelResults r = {{1550.12345f, 0.4004f, -2.3456f},
                        {0.0f, 0.0f, 0.0f},  // not a channel
                        {1.0f, 0.1f, -1.0f}, // not above 1 nm
                        {1551.0f, 0.38f, -3.0f}};
    QTableWidget grid;
    FillChannelTable(grid, channelTableText(r, 4, SpectrumMode::DeviceLoss));
    auto text = [&](int row, int col) { return grid.item(row, col)->text().toStdString(); };
    EXPECT_EQ(text(2, 0), "1");
    EXPECT_EQ(text(2, 1), "1550.123");
    EXPECT_EQ(text(2, 2), "193.399"); // 299792.46875 / 1550.1234 in single precision
    EXPECT_EQ(text(2, 3), "0.400");
    EXPECT_EQ(text(2, 4), "-2.346");
    EXPECT_EQ(text(3, 0), "2");
    EXPECT_EQ(text(3, 1), "1551.000");
    // Only two channels are listed, so the padding rows from row 4 on have no items at all, not
    // empty ones.
    EXPECT_EQ(grid.item(4, 0), nullptr);
    // Row 1 is the unit row under the header.
    EXPECT_EQ(grid.item(1, 2)->foreground().color(), fromWinColor(wincolor::kBlue));
    EXPECT_EQ(grid.item(3, 2)->foreground().color(), QColor(Qt::black));
    EXPECT_EQ(grid.font().family(), "Arial");
}

TEST(ChannelTable, RefillReplacesTheOldRows) {
    QTableWidget grid;
    // A 30-channel device fill followed by a 2-channel laser fill shrinks the grid back to the
    // 25-row minimum, clears row 4 and switches the last header to the laser caption.
    FillChannelTable(grid, channelTableText(channels(30), 30, SpectrumMode::DeviceLoss));
    FillChannelTable(grid, channelTableText(channels(2), 2, SpectrumMode::LaserPower));
    EXPECT_EQ(grid.rowCount(), 25);
    EXPECT_EQ(grid.item(4, 1), nullptr);
    EXPECT_EQ(grid.item(0, 4)->text(), " Peak Power ");
}

TEST(ResultLabel, NamesTheBandwidthLevel) {
    // Language mode 1 gives the English caption and mode 2 the Chinese one, with the level text
    // set into each.
    EXPECT_EQ(resultLabelCaption("-3.0", 1), "Analysis results at -3.0 dB down");
    EXPECT_EQ(resultLabelCaption("-3.0", 2), "在 -3.0 dB 的分析结果");
}

} // namespace
} // namespace kmrdemo
