/*
 * Turns a finished measurement into a MeasurementRecord. ProductionRequestFor derives the analysis
 * request from the face's context; BuildRecord runs the production analysis on the spectrum,
 * copies identity, settings and versions across, and judges the channels when limits are present.
 */
#include "production_record.h"

#include "record_values.h"

#include <algorithm>

namespace station::store {

namespace prod = station::production;

prod::ProductionRequest ProductionRequestFor(const RecordContext &context) {
    prod::ProductionRequest r;
    r.kind = context.kind;
    r.demuxPort = context.demuxPort;
    r.gridSpacingGHz = context.gridGHz;
    // Each level is added once, compared exactly: two rules at -3 dB ask for a single -3 dB width.
    if (context.limits)
        for (double level : prod::LevelsNeeded(*context.limits))
            if (std::find(r.bandwidthLevelsDb.begin(), r.bandwidthLevelsDb.end(), level) ==
                r.bandwidthLevelsDb.end())
                r.bandwidthLevelsDb.push_back(level);
    return r;
}

RecordBuild BuildRecord(const RecordContext &context, const MeasurementResult &result) {
    RecordBuild out;
    // The analysis works in double, while the record keeps the float32 values as delivered.
    const std::vector<double> nm(result.wavelengthNm.begin(), result.wavelengthNm.end());
    const std::vector<double> db(result.level.begin(), result.level.end());
    const prod::ProductionResult analysis =
        prod::AnalyseProduction(ProductionRequestFor(context), nm, db);
    // NoChannel is let through, so a spectrum without a pass band still makes a record with the
    // analysis's channels.
    if (analysis.refusal != prod::ProductionRefusal::None &&
        analysis.refusal != prod::ProductionRefusal::NoChannel) {
        out.error = std::string("production analysis: ") + prod::RefusalText(analysis.refusal);
        return out;
    }
    MeasurementRecord r;
    r.station = context.station;
    r.module = {result.module.partNumber, result.module.serialNumber, result.module.firmware,
                result.module.modelName};
    // Left empty when the laser result is not valid.
    if (result.laser.valid)
        r.laser = result.laser.partNumber + " S/N " + result.laser.serialNumber + " F/V " +
                  result.laser.firmware;
    r.dut = context.dut;
    r.operatorName = context.operatorName;
    r.startedUtc = UtcText(result.startedUtc);
    r.endedUtc = UtcText(result.finishedUtc);
    r.mode = context.mode;
    r.settingsJson = context.settingsJson;
    r.averages = result.request.averages;
    r.detectorChannel = result.request.channel;
    r.backgroundJson = context.backgroundJson;
    r.wavelengthsNm = result.wavelengthNm;
    r.levelsDb = result.level;
    r.channels = analysis.channels;
    r.limits = context.limits;
    if (context.limits)
        r.verdict = prod::Judge(*context.limits, r.channels);
    r.libraryVersion = result.libraryVersion;
    r.programVersion = context.programVersion;
    out.record = std::move(r);
    return out;
}

} // namespace station::store
