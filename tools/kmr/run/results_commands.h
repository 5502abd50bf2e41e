// `kmr results list|show|export|stats` over the results store; needs no instrument.
#pragma once

#include "cli/kmr_options.h"

#include "measurement_record.h"

#include <nlohmann/json.hpp>

namespace kmr {

ExitCode RunResults(const ResultsCommand &command);

// The record as JSON (the spectrum too when asked): what show --json and export print.
nlohmann::json RecordJson(const station::store::MeasurementRecord &record, bool withSpectrum);
// The per-channel figures and verdicts as JSON rows.
nlohmann::json ChannelsJson(const station::store::MeasurementRecord &record);

} // namespace kmr
