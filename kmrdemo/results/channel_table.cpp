/*
 * Builds the channel table's texts apart from the grid, then writes them into a QTableWidget.
 * channelTableText picks the level column's title and unit from the spectrum mode, keeps only rows
 * with a real centre and sizes the grid. FillChannelTable clears the grid and places the header,
 * unit and channel rows as centred, read-only items.
 */
#include "results/channel_table.h"

#include "station_names.h"
#include "text/number_text.h"
#include "ui/win_color.h"

#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

namespace kmrdemo {

ChannelTableText channelTableText(const ChannelResults &results, int channelCount,
                                  SpectrumMode mode) {
    const bool laser = mode == SpectrumMode::LaserPower;
    ChannelTableText t;
    // Counted with the header and unit rows: channelCount 3 gives max(4, 24) + 1 = 25 rows, and
    // channelCount 30 gives 32.
    t.rowCount = std::max(channelCount + 1, 24) + 1;
    t.header = {"      ", " Center WL ", " Center FQ ", " Bandwidth ",
                laser ? " Peak Power " : " Ins. Loss "};
    t.units = {"#", "(nm)", "(THz)", "(nm)", laser ? "(dBm)" : "(dB)"};
    // Only the first channelCount rows are read, and never more than results holds, so a
    // reflection table sized to the spectrum shows just its channels.
    const int count = std::min<int>(channelCount, int(results.size()));
    for (int k = 0; k < count; ++k) {
        const ChannelRow &r = results[std::size_t(k)];
        // A centre at or below 1 nm is an empty row, not a channel.
        if (!(r.centre > 1.0f))
            continue;
        // The # column counts the rows kept, so a skipped empty row leaves no gap in the
        // numbering.
        t.rows.push_back({std::to_string(t.rows.size() + 1), formatFixed(r.centre, 3),
                          formatFixed(centreFrequencyTHz(r.centre), 3), formatFixed(r.bandwidth, 3),
                          formatFixed(r.level, 3)});
    }
    return t;
}

void FillChannelTable(QTableWidget &grid, const ChannelTableText &text) {
    // clear() removes items and header labels, so the column count, row count and font are set
    // again after it.
    grid.clear();
    grid.setColumnCount(kChannelTableColumns);
    grid.setRowCount(text.rowCount);
    grid.setFont(QFont("Arial"));
    grid.horizontalHeader()->setVisible(false);
    grid.verticalHeader()->setVisible(false);

    auto put = [&](int row, int column, const std::string &value, std::uint32_t color) {
        auto *item = new QTableWidgetItem(QString::fromStdString(value));
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(fromWinColor(color));
        // Each item is made read-only, and the grid takes ownership of it through setItem.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid.setItem(row, column, item);
    };
    for (int c = 0; c < kChannelTableColumns; ++c) {
        put(0, c, text.header[std::size_t(c)], wincolor::kBlack);
        put(1, c, text.units[std::size_t(c)], wincolor::kBlue);
    }
    // The bound keeps channel rows inside the grid even when a ChannelTableText carries more rows
    // than rowCount - 2.
    for (std::size_t r = 0; r < text.rows.size() && int(r) + 2 < text.rowCount; ++r)
        for (int c = 0; c < kChannelTableColumns; ++c)
            put(int(r) + 2, c, text.rows[r][std::size_t(c)], wincolor::kBlack);
}

// text8 is placed into the caption as given, for example "-3.0" gives "Analysis results at -3.0 dB
// down".
std::string resultLabelCaption(const std::string &text8, int languageMode) {
    if (languageMode == 2)
        return "在 " + text8 + " dB 的分析结果";
    return "Analysis results at " + text8 + " dB down";
}

} // namespace kmrdemo
