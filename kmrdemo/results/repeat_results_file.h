// The repeat run's text file: tab-separated, CRLF lines, a header for record 0 and then
// one line per measurement with channel 1's centre, bandwidth and level.
#pragma once

#include "measure/spectrum_analysis.h"
#include "results/save_status.h"

#include <cstdint>
#include <string>

namespace kmrdemo {

// index 0 creates (or empties) the file and writes the header; index > 0 appends record
// `index`; a negative index writes nothing. The file is closed again before returning.
SaveStatus AppendRepeatResults(std::int16_t index, const std::string &fileName,
                               const ChannelResults &results);

} // namespace kmrdemo
