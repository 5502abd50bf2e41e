/*
 * Turns a measurement result, its command settings and the device identities into CSV header
 * fields, JSON documents and a text channel table. MeasurementHeader builds the ordered field
 * list. MeasurementJson reuses that list as its settings object, so the CSV header and the JSON
 * carry the same keys and values. SpectrumFileContent chooses between the two formats by the file
 * path.
 */
#include "run/result_text.h"

#include "record_values.h"

#include <cstdio>

namespace kmr {

using station::store::UtcText;

namespace {

const char *UnitName(station::LevelUnit unit) {
    // Any unit other than dB is shown as dBm.
    return unit == station::LevelUnit::dB ? "dB" : "dBm";
}

std::string PortText(int port) {
    // A port of 0 or below means none was set; 3 becomes "COM3".
    return port > 0 ? "COM" + std::to_string(port) : "none";
}

std::string BackgroundText(const MeasureCommand &c) {
    // Taking a background is checked first, so if both are set the header reports "take".
    if (!c.takeBackground.empty())
        return "take " + c.takeBackground;
    if (!c.background.empty())
        return "remove " + c.background;
    return "none";
}

} // namespace

nlohmann::json ModuleJson(const station::ModuleIdentity &m) {
    // An identity that was not read becomes JSON null rather than an object of empty fields.
    if (!m.valid)
        return nullptr;
    return {{"part_number", m.partNumber},
            {"serial_number", m.serialNumber},
            {"date", m.date},
            {"firmware", m.firmware},
            {"hardware", m.hardware},
            {"temperature_c", m.temperatureC},
            {"model", m.modelName},
            {"input_channels", m.inputChannels},
            {"power_range_pm", {m.powerRefStartPm, m.powerRefStopPm}},
            {"clock_range_pm", {m.fclkStartPm, m.fclkStopPm}}};
}

nlohmann::json LaserJson(const station::LaserIdentity &l) {
    if (!l.valid)
        return nullptr;
    return {{"part_number", l.partNumber},
            {"serial_number", l.serialNumber},
            {"date", l.date},
            {"firmware", l.firmware},
            {"hardware", l.hardware},
            {"on", l.stateCode == 1},
            {"range_nm", {l.minNm, l.maxNm}}};
}

nlohmann::json ChannelsJson(const station::ChannelAnalysis &analysis) {
    nlohmann::json rows = nlohmann::json::array();
    for (const station::ChannelRow &r : analysis.channels)
        rows.push_back({{"centre_nm", r.centreNm},
                        {"centre_thz", r.centreTHz},
                        {"bandwidth_nm", r.bandwidthNm},
                        {"level_db", r.levelDb}});
    return rows;
}

std::vector<HeaderField> MeasurementHeader(const MeasureCommand &c,
                                           const station::MeasurementResult &r) {
    const station::ModuleIdentity &m = r.module;
    const station::LaserIdentity &l = r.laser;
    // The order of this list is the order of the CSV header lines.
    std::vector<HeaderField> h{
        {"kmr", "measurement"},
        {"mode", ModeName(c.mode)},
        {"start_nm", std::to_string(c.startNm)},
        {"stop_nm", std::to_string(c.stopNm)},
        {"speed_nm_s", std::to_string(c.speedNmPerS)},
        {"points", std::to_string(c.points)},
        {"average", std::to_string(c.averages)},
        {"channel", std::to_string(c.channel)},
        {"background", BackgroundText(c)},
        {"direction", DirectionName(c.direction)},
        {"level_db", FloatText(static_cast<float>(c.levelDb))},
        {"unit", UnitName(r.unit)},
        {"module_port", PortText(c.modulePort)},
        {"module_part_number", m.partNumber},
        {"module_serial_number", m.serialNumber},
        {"module_model", m.modelName},
        {"module_firmware", m.firmware},
        {"module_hardware", m.hardware},
        {"laser_port", PortText(c.laserPort)},
    };
    // Index 8 is the "background" entry, so the wavelength goes right after "channel" and before
    // "background" in power mode.
    if (c.mode == Mode::Power)
        h.insert(h.begin() + 8, {"wavelength_nm", FloatText(static_cast<float>(c.wavelengthNm))});
    // The laser fields are added only for a valid identity, whereas the module fields are always
    // written, even when they are empty.
    if (l.valid) {
        h.push_back({"laser_part_number", l.partNumber});
        h.push_back({"laser_serial_number", l.serialNumber});
        h.push_back({"laser_firmware", l.firmware});
    }
    h.push_back({"library_version", r.libraryVersion});
    h.push_back({"started_utc", UtcText(r.startedUtc)});
    h.push_back({"finished_utc", UtcText(r.finishedUtc)});
    return h;
}

nlohmann::json MeasurementJson(const MeasureCommand &c, const station::MeasurementResult &r) {
    nlohmann::json settings = nlohmann::json::object();
    // "kmr" is skipped because the document carries it at the top level.
    for (const HeaderField &f : MeasurementHeader(c, r))
        if (f.key != "kmr")
            settings[f.key] = f.value;
    nlohmann::json doc{
        {"kmr", "measurement"},
        {"settings", settings},
        {"status",
         {{"ok", r.ok()},
          {"name", station::MeasurementStatusName(r.status)},
          {"library_code", r.libraryCode},
          {"text", r.statusText}}},
        {"module", ModuleJson(r.module)},
        {"laser", LaserJson(r.laser)},
        {"library_version", r.libraryVersion},
        {"started_utc", UtcText(r.startedUtc)},
        {"finished_utc", UtcText(r.finishedUtc)},
    };
    // Channels appear only when an analysis exists and reports that it was carried out.
    if (r.analysis && r.analysis->analysed())
        doc["channels"] = ChannelsJson(*r.analysis);
    if (r.powerDbm)
        doc["power_dbm"] = *r.powerDbm;
    // The spectrum object is left out entirely when there are no wavelength points.
    if (!r.wavelengthNm.empty())
        doc["spectrum"] = {
            {"unit", UnitName(r.unit)}, {"wavelength_nm", r.wavelengthNm}, {"level_db", r.level}};
    if (!r.background.empty())
        doc["background_db"] = r.background;
    return doc;
}

std::string SpectrumFileContent(const std::string &path, const MeasureCommand &c,
                                const station::MeasurementResult &r) {
    if (IsJsonPath(path))
        return MeasurementJson(c, r).dump() + "\n";
    return FormatSpectrumCsv(MeasurementHeader(c, r), r.wavelengthNm, r.level);
}

std::string ChannelTable(const station::ChannelAnalysis &analysis, const char *levelUnit) {
    if (analysis.channels.empty())
        return "no channel found\n";
    std::string text;
    char line[160];
    // The level column's name ends with the given unit, e.g. "level_dB".
    std::snprintf(line, sizeof line, "%-8s %-12s %-11s %-13s level_%s\n", "channel", "centre_nm",
                  "centre_thz", "bandwidth_nm", levelUnit);
    text += line;
    // Channels are numbered from 1 in the order the analysis lists them.
    int n = 0;
    for (const station::ChannelRow &r : analysis.channels) {
        std::snprintf(line, sizeof line, "%-8d %-12.4f %-11.4f %-13.4f %.3f\n", ++n, r.centreNm,
                      r.centreTHz, r.bandwidthNm, r.levelDb);
        text += line;
    }
    return text;
}

} // namespace kmr
