/*
 * Writes the results window's two .xlsx workbooks with libxlsxwriter. analysisTable first packs
 * the channel results into numbered rows. Each Save function then hands writeWorkbook a fill
 * callback, which sets column widths, writes the header and then writes every row in ascending
 * order, as constant-memory mode requires. Every write's error goes into an Errors accumulator, so
 * a fill keeps going after a failure and reports only the first one. writeWorkbook turns that
 * error, or the close result, into a SaveStatus.
 */
#include "results/result_workbooks.h"

#include "station_names.h"
#include "text/number_text.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace kmrdemo {

namespace {

constexpr const char *kFontName = "Courier New";
constexpr double kFontSize = 12;

// Each call adds a new format that the workbook owns; the font is always set, while centring and
// the number format are set only when asked for.
lxw_format *rangeFormat(lxw_workbook *wb, bool centred, const char *numberFormat = nullptr) {
    lxw_format *f = workbook_add_format(wb);
    format_set_font_name(f, kFontName);
    format_set_font_size(f, kFontSize);
    if (centred)
        format_set_align(f, LXW_ALIGN_CENTER);
    if (numberFormat != nullptr)
        format_set_num_format(f, numberFormat);
    return f;
}

// Writes one sheet through `fill` into a temporary file beside path, then renames it.
SaveStatus writeWorkbook(const std::string &path, const char *sheetName,
                         const std::function<lxw_error(lxw_workbook *, lxw_worksheet *)> &fill) {
    const std::string temporary = path + ".saving";
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE; // rows go straight to disk, in order
    lxw_workbook *wb = workbook_new_opt(temporary.c_str(), &options);
    if (wb == nullptr)
        return SaveStatus::failure(Message::WorkbookNotCreated, {path});
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName);
    // A missing worksheet counts as an allocation failure, so fill never sees a null sheet.
    lxw_error error = ws == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : fill(wb, ws);
    // The workbook is closed even after a failed fill, and a fill error is reported in preference
    // to the close error.
    const lxw_error closeError = workbook_close(wb);
    if (error == LXW_NO_ERROR)
        error = closeError;
    if (error != LXW_NO_ERROR) {
        std::remove(temporary.c_str());
        return SaveStatus::failure(Message::WorkbookNotSaved, {path, lxw_strerror(error)});
    }
    // On POSIX, rename replaces an existing file at path; if it fails, the finished temporary file
    // is removed and the old file stays.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return SaveStatus::failure(Message::WorkbookNotReplaced, {path});
    }
    return {};
}

// A value that is not a number has no cell value: its cell stays blank (but formatted).
lxw_error writeValue(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, double v,
                     lxw_format *format) {
    if (!std::isfinite(v))
        return worksheet_write_blank(ws, row, col, format);
    return worksheet_write_number(ws, row, col, v, format);
}

// First error of a run of writes.
struct Errors {
    lxw_error first = LXW_NO_ERROR;
    // Later errors are dropped, so writing continues past a failure but the code reported is the
    // earliest one.
    void operator+=(lxw_error e) {
        if (first == LXW_NO_ERROR)
            first = e;
    }
};

} // namespace

std::vector<std::array<double, 5>> analysisTable(const ChannelResults &results, int channelCount) {
    // A negative channelCount gives an empty table; results beyond channelCount are ignored, and
    // fewer results leave zero rows at the end.
    std::vector<std::array<double, 5>> table(std::size_t(std::max(channelCount, 0)),
                                             std::array<double, 5>{});
    const std::size_t count = std::min(table.size(), results.size());
    std::size_t next = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const ChannelRow &r = results[k];
        // A NaN centre is skipped too. Kept rows are packed: centres 1550, 0 and 1551 with
        // channelCount 3 give rows numbered 1 and 2, then a zero row.
        if (!(r.centre > 1.0f))
            continue;
        table[next] = {double(next + 1), roundedAsText(r.centre, 3),
                       roundedAsText(centreFrequencyTHz(r.centre), 3),
                       roundedAsText(r.bandwidth, 3), roundedAsText(r.level, 3)};
        ++next;
    }
    return table;
}

SaveStatus SaveAnalysisWorkbook(const std::string &path, const ChannelResults &results,
                                int channelCount) {
    const auto table = analysisTable(results, channelCount);
    return writeWorkbook(path, "KMRData", [&](lxw_workbook *wb, lxw_worksheet *ws) {
        constexpr int kFormattedRows = 10000; // A1:E10000
        lxw_format *plain = rangeFormat(wb, true);
        lxw_format *whole = rangeFormat(wb, true, "0");
        lxw_format *decimals = rangeFormat(wb, true, "0.000");
        const double widths[5] = {8, 20, 20, 20, 25};
        Errors e;
        for (lxw_col_t c = 0; c < 5; ++c)
            e += worksheet_set_column(ws, c, c, widths[c], nullptr);
        const char *header[5] = {" # ", "Center WL (nm)", "Center FQ (THz)", " Bandwidth (nm)",
                                 "Insertion Loss (dB)"};
        for (lxw_col_t c = 0; c < 5; ++c)
            e += worksheet_write_string(ws, 0, c, header[c], plain);
        const lxw_row_t lastRow =
            lxw_row_t(std::max<std::size_t>(kFormattedRows - 1, table.size()));
        for (lxw_row_t row = 1; row <= lastRow; ++row) {
            for (lxw_col_t c = 0; c < 5; ++c) {
                // Sheet row r holds table row r-1, because row 0 is the header.
                if (row <= table.size())
                    e += writeValue(ws, row, c, table[row - 1][c], c == 0 ? whole : decimals);
                else
                    e += worksheet_write_blank(ws, row, c, plain);
            }
        }
        return e.first;
    });
}

SaveStatus SaveSpectrumWorkbook(const std::string &path, std::span<const float> wavelength,
                                std::span<const float> level, SpectrumMode mode) {
    const std::size_t n = std::min(wavelength.size(), level.size());
    return writeWorkbook(path, "Spectrum", [&](lxw_workbook *wb, lxw_worksheet *ws) {
        constexpr lxw_row_t kFormattedLastRow = 20001; // row 20002: A1:D20002, A1:B20002
        lxw_format *centred = rangeFormat(wb, true);
        lxw_format *value = rangeFormat(wb, true, "0.0000");
        lxw_format *side = rangeFormat(wb, false); // C and D: the font only
        Errors e;
        e += worksheet_set_column(ws, 0, 0, 15, nullptr);
        e += worksheet_set_column(ws, 1, 1, 20, nullptr);
        e += worksheet_write_string(ws, 0, 0, "WL (nm)", centred);
        e += worksheet_write_string(
            ws, 0, 1, mode == SpectrumMode::LaserPower ? " Power (dBm)" : " IL (dB)", centred);
        // With n = 5000, values go in rows 1..5000 and centred blanks run to row 20001; with n =
        // 30000, values go to row 30000, while C and D stop at row 20001.
        const lxw_row_t lastRow = std::max<lxw_row_t>(kFormattedLastRow, lxw_row_t(n));
        // Row 0 is visited only for columns C and D; the header cells in A and B were written just
        // above, so the row order stays ascending.
        for (lxw_row_t row = 0; row <= lastRow; ++row) {
            if (row >= 1 && row <= n) {
                e += writeValue(ws, row, 0, roundedAsText(wavelength[row - 1], 4), value);
                e += writeValue(ws, row, 1, roundedAsText(level[row - 1], 4), value);
            } else if (row >= 1) {
                e += worksheet_write_blank(ws, row, 0, centred);
                e += worksheet_write_blank(ws, row, 1, centred);
            }
            if (row <= kFormattedLastRow) {
                e += worksheet_write_blank(ws, row, 2, side);
                e += worksheet_write_blank(ws, row, 3, side);
            }
        }
        return e.first;
    });
}

} // namespace kmrdemo
