/*
 * Writes one repeatability record per call to a tab-separated text file with CRLF line ends. Index
 * 0 creates or truncates the file and writes the header, a positive index appends one row, and a
 * negative index writes nothing and succeeds.
 */
#include "results/repeat_results_file.h"

#include "station_names.h"
#include "text/number_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kmrdemo {

SaveStatus AppendRepeatResults(std::int16_t index, const std::string &fileName,
                               const ChannelResults &results) {
    if (index < 0)
        return {};
    std::string line;
    if (index == 0) {
        line = "Index \tCenter WL (nm)\tBandwidth (nm)\tInsertion Loss (dB)\r\n";
    } else {
        // Before any analysis there is no row yet: the record then holds zeros.
        const ChannelRow row = results.empty() ? ChannelRow{} : results.front();
        // Only the first channel row is written: centre and bandwidth to 3 decimals, level to 4.
        line = std::to_string(index) + '\t' + formatFixed(row.centre, 3) + '\t' +
               formatFixed(row.bandwidth, 3) + '\t' + formatFixed(row.level, 4) + "\r\n";
    }
    std::FILE *f = std::fopen(fileName.c_str(), index == 0 ? "wb" : "ab");
    if (f == nullptr)
        return SaveStatus::failure(Message::RepeatFileNotOpened, {fileName, std::strerror(errno)});
    const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    // errno is saved straight after the write, because fclose can change it. A failed write
    // reports this saved value, and a failed close reports its own.
    const int writeErrno = errno;
    if (std::fclose(f) != 0 || !written)
        return SaveStatus::failure(Message::RepeatFileNotWritten,
                                   {fileName, std::strerror(written ? errno : writeErrno)});
    return {};
}

} // namespace kmrdemo
