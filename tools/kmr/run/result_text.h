// The core's values as kmr shows and stores them: the spectrum file's header, the JSON
// documents, the channel table. Numbers stay numbers in JSON; the table rounds for reading.
#pragma once

#include "cli/kmr_options.h"
#include "output/spectrum_file.h"

#include "analysis/channel_analysis.h"
#include "laser/laser_identity.h"
#include "library/module_identity.h"
#include "measurement/measurement_result.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kmr {

nlohmann::json ModuleJson(const station::ModuleIdentity &module);
nlohmann::json LaserJson(const station::LaserIdentity &laser);
nlohmann::json ChannelsJson(const station::ChannelAnalysis &analysis);

// Every setting of the measurement, the identities, the times and the library version, in
// the order the CSV header lists them.
std::vector<HeaderField> MeasurementHeader(const MeasureCommand &command,
                                           const station::MeasurementResult &result);
// The whole result: settings, status, identities, channels or power, spectrum, background.
nlohmann::json MeasurementJson(const MeasureCommand &command,
                               const station::MeasurementResult &result);
// The spectrum file's content for path (JSON by its name, else CSV).
std::string SpectrumFileContent(const std::string &path, const MeasureCommand &command,
                                const station::MeasurementResult &result);

// "channel  centre_nm  centre_thz  bandwidth_nm  level_db" and one row per channel; a line
// saying none was found when the list is empty.
std::string ChannelTable(const station::ChannelAnalysis &analysis, const char *levelUnit);

} // namespace kmr
