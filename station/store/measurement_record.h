// One measurement as it is kept: who, what, where and when, every setting, the spectrum as
// the library delivered it (float32), the production analysis, the limits applied and the
// verdicts.
#pragma once

#include "product_limits.h"
#include "production_analysis.h"
#include "repeatability.h"
#include "verdicts.h"

#include <optional>
#include <string>
#include <vector>

namespace station::store {

struct ModuleIdentity {
    std::string partNumber;
    std::string serialNumber;
    std::string firmware;
    std::string model;
};

struct MeasurementRecord {
    std::string id; // UUID; the store makes one when it is empty
    std::string station;
    ModuleIdentity module;
    std::string laser; // the laser's identity as it reports it
    std::string dut;
    std::string operatorName;
    std::string startedUtc; // ISO 8601, "2026-12-13T04:30:09.123Z"
    std::string endedUtc;
    std::string mode;         // "device", "laser", "align", ...
    std::string settingsJson; // every sweep setting, as a JSON object
    int averages = 1;
    int detectorChannel = 0;
    std::string backgroundJson;       // the background record the levels are referred to
    std::vector<float> wavelengthsNm; // as the station core delivers them
    std::vector<float> levelsDb;
    std::vector<production::ChannelFigures> channels;
    std::optional<production::Limits> limits;
    std::optional<production::Verdict> verdict; // with limits only
    std::string libraryVersion;
    std::string programVersion;
};

// What a list shows of a measurement.
struct MeasurementSummary {
    std::string id;
    std::string station;
    std::string dut;
    std::string operatorName;
    std::string startedUtc;
    std::string mode;
    int channelCount = 0;
    std::string verdict; // "PASS", "FAIL", or empty without limits
};

struct ListFilter {
    std::string dut;      // empty: any
    std::string sinceUtc; // empty: any; else started at or after (ISO 8601 UTC)
    std::string verdict;  // empty, "PASS" or "FAIL"
    long limit = 1000;
};

struct StatsFilter {
    std::string dut;
    std::string sinceUtc;
};

struct SeriesStats {
    long measurements = 0;
    long passed = 0;
    long failed = 0;
    long withoutLimits = 0;
    std::vector<production::QuantityStats> quantities; // per channel and quantity
};

} // namespace station::store
