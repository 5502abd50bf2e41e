/*
 * Holds the English and Chinese text for every Message value and fills in their placeholders.
 * messageText finds an id's row by scanning the table, picks a column by language mode, and copies
 * the pattern while replacing each placeholder with a value.
 */
#include "ui/message_texts.h"

#include <array>

namespace kmrdemo {

namespace {

// The count must equal the number of rows given: with fewer, the remaining rows would be zeroed,
// carrying the first id and null texts.
constexpr std::array<MessageRow, 18> kMessages = {{
    {Message::WorkbookNotCreated, "Cannot create the workbook %1", "无法创建工作簿 %1"},
    {Message::WorkbookNotSaved, "Cannot save %1: %2", "无法保存 %1: %2"},
    {Message::WorkbookNotReplaced, "Cannot save %1: the file cannot be replaced",
     "无法保存 %1: 无法替换该文件"},
    {Message::RepeatFileNotOpened, "Cannot open %1: %2", "无法打开 %1: %2"},
    {Message::RepeatFileNotWritten, "Cannot write %1: %2", "无法写入 %1: %2"},
    {Message::LengthsDiffer, "Spectrum not analysed: %1 wavelengths but %2 levels",
     "光谱未分析: %1 个波长, 但有 %2 个功率值"},
    {Message::TooFewPoints, "Spectrum not analysed: %1 points, at least %2 needed",
     "光谱未分析: %1 个点, 至少需要 %2 个点"},
    {Message::WavelengthsNotRising,
     "Spectrum not analysed: wavelength step %1 nm (wavelengths must rise)",
     "光谱未分析: 波长步长 %1 nm (波长必须递增)"},
    {Message::ScanStopped, "Scan stopped", "扫描已停止"},
    {Message::ScanTimedOut, "The scan did not finish in time", "扫描未在规定时间内完成"},
    {Message::ScanNoData, "The scan delivered no data", "扫描没有返回数据"},
    {Message::BackgroundMissing,
     "No background was taken on this channel\r\nPlease take a background first",
     "此通道没有背景数据\r\n请先测量背景"},
    {Message::BackgroundTooShort,
     "The background of this channel has fewer points than the spectrum\r\n"
     "Please take a background again",
     "此通道的背景点数少于光谱点数\r\n请重新测量背景"},
    {Message::RepeatEnded, "Repeat measurement ended", "重复测量已结束"},
    {Message::DataLengthRefused,
     "Data Length %1 cannot be measured\r\nPlease set a data length from 1 to %2",
     "数据长度 %1 无法测量\r\n请设置1到%2之间的数据长度"},
    {Message::PlotPictureNotSaved, "Cannot save the plot picture %1: %2", "无法保存曲线图 %1: %2"},
    {Message::MeasurementFault, "Measurement failed", "测量出错"},
    {Message::MeasurementFailed, "Measurement failed: %1", "测量失败: %1"},
}};

} // namespace

std::span<const MessageRow> messageTable() {
    return kMessages;
}

std::string messageText(Message id, int languageMode, const std::vector<std::string> &values) {
    const MessageRow *row = nullptr;
    // There is no break, so if an id were listed twice the later row would win; an id not in the
    // table yields an empty string.
    for (const MessageRow &r : kMessages)
        if (r.id == id)
            row = &r;
    if (row == nullptr)
        return {};
    const std::string pattern = languageMode == 2 ? row->chinese : row->english;
    // One pass, so a value that itself holds "%2" (a file name) is never expanded.
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // Only %1 to %9 are placeholders; a % before anything else, or at the end, is copied as it
        // is.
        if (pattern[i] == '%' && next >= '1' && next <= '9') {
            const std::size_t k = std::size_t(next - '1');
            // A placeholder without a value is dropped: "Cannot save %1: %2" with only {"a.xlsx"}
            // gives "Cannot save a.xlsx: ".
            if (k < values.size())
                out += values[k];
            // Skips the digit so it is not copied.
            ++i;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

} // namespace kmrdemo
