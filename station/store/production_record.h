// A finished measurement turned into the record the store keeps: the production analysis of
// its spectrum, the limits judged, and who, where and how. Every face (kmr, kmrd) builds its
// records here, so a record means the same whichever face made it.
#pragma once

#include "measurement/measurement_result.h"
#include "measurement_record.h"

#include <optional>
#include <string>

namespace station::store {

// What the face knows beyond the measurement itself.
struct RecordContext {
    std::string station;
    std::string dut;
    std::string operatorName;
    std::string mode;           // the face's name of the measurement mode
    std::string settingsJson;   // every sweep setting, as the face holds them
    std::string backgroundJson; // "{}" when no background was removed
    std::string programVersion; // "kmr 1.2.0", "kmrd 1.2.0"
    production::SpectrumKind kind = production::SpectrumKind::Transmission;
    bool demuxPort = false;
    double gridGHz = 100.0;
    std::optional<production::Limits> limits;
};

struct RecordBuild {
    std::optional<MeasurementRecord> record; // empty when the analysis refused the spectrum
    std::string error;                       // why
};

// The analysis request the context makes: its kind, grid and demultiplexer port, and
// every bandwidth level the limits need besides the usual ones.
production::ProductionRequest ProductionRequestFor(const RecordContext &context);

// Analyses and judges (with limits) the spectrum of a finished measurement. A spectrum
// without a pass band is kept with no channels (and fails limits that want some).
RecordBuild BuildRecord(const RecordContext &context, const MeasurementResult &result);

} // namespace station::store
