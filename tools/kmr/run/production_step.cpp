/*
 * Handles the production part of a measure run in two calls. PrepareProduction runs before the
 * sweep: it loads the limits and opens the store, and returns them in a ProductionStep.
 * FinishProduction runs after the sweep with that same step. It builds a record from the result
 * and a context filled from the command, and saves the record when a store was opened. It then
 * either adds a "production" object to the caller's JSON or prints a verdict table.
 */
#include "run/production_step.h"

#include "run/results_commands.h"

#include "production_analysis.h"
#include "production_record.h"
#include "verdicts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kmr {

namespace {

namespace prod = station::production;
namespace store = station::store;

void Message(const std::string &text) {
    std::fprintf(stderr, "kmr: %s\n", text.c_str());
}

std::string StationName() {
    // The LUMAVO_STATION variable wins when it is set and not empty; otherwise the host name is
    // used, and "station" is the last resort.
    if (const char *name = std::getenv("LUMAVO_STATION"); name && *name)
        return name;
    // The buffer is zeroed and one byte is kept out of the size passed in, so the name stays
    // terminated even if gethostname truncates it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0])
        return host;
    return "station";
}

// The settings are kept with the record as one compact JSON string.
std::string SettingsJson(const MeasureCommand &c) {
    return nlohmann::json{{"mode", ModeName(c.mode)},   {"startNm", c.startNm},
                          {"stopNm", c.stopNm},         {"speedNmPerS", c.speedNmPerS},
                          {"points", c.points},         {"averages", c.averages},
                          {"channel", c.channel},       {"direction", DirectionName(c.direction)},
                          {"gridGHz", c.store.gridGHz}, {"demux", c.store.demux}}
        .dump();
}

std::string Number(double v, int decimals) {
    // A figure that was not measured (NaN or infinite) prints as "-" in the table.
    if (!std::isfinite(v))
        return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

void PrintVerdict(const store::MeasurementRecord &r) {
    std::printf("%-3s %12s %9s %8s %9s %8s %9s %s\n", "ch", "centre_nm", "offset_pm", "il_db",
                "bw05_nm", "ripple", "adj_iso", "verdict");
    for (size_t i = 0; i < r.channels.size(); ++i) {
        const prod::ChannelFigures &c = r.channels[i];
        // The verdict column reads "-" when there is no verdict or the verdict lists fewer
        // channels than were measured.
        const std::string verdict = r.verdict && i < r.verdict->channels.size()
                                        ? prod::PassText(r.verdict->channels[i].pass)
                                        : "-";
        std::printf("%-3zu %12s %9s %8s %9s %8s %9s %s\n", i + 1, Number(c.centreNm, 4).c_str(),
                    Number(c.offsetPm, 1).c_str(), Number(c.insertionLossDb, 3).c_str(),
                    Number(prod::ValueOf(c, prod::Quantity::BandwidthNm, -0.5), 4).c_str(),
                    Number(c.rippleDb, 3).c_str(), Number(c.adjacentIsolationDb, 2).c_str(),
                    verdict.c_str());
        // Each failing rule gets one indented line, and a bandwidth rule adds its level, e.g.
        // "@-3.0". A missing bound prints as -inf or +inf.
        if (r.verdict && i < r.verdict->channels.size())
            for (const prod::RuleVerdict &rv : r.verdict->channels[i].rules)
                if (!rv.pass)
                    std::printf("    %s%s = %s outside [%s, %s]\n", prod::NameOf(rv.rule.quantity),
                                rv.rule.quantity == prod::Quantity::BandwidthNm
                                    ? ("@" + Number(rv.rule.levelDb, 1)).c_str()
                                    : "",
                                Number(rv.value, 4).c_str(),
                                rv.rule.min ? Number(*rv.rule.min, 4).c_str() : "-inf",
                                rv.rule.max ? Number(*rv.rule.max, 4).c_str() : "+inf");
    }
    if (r.verdict)
        std::printf("verdict %s (%s: %d channels%s)\n", prod::PassText(r.verdict->pass),
                    r.limits->product.c_str(), r.verdict->channelCount,
                    r.verdict->channelCountPass ? "" : ", count FAIL");
}

} // namespace

std::optional<ProductionStep> PrepareProduction(const MeasureCommand &command, std::string &error) {
    ProductionStep step;
    // The limits file is read only when a path was given; a load failure passes its reason out
    // through error.
    if (!command.store.limits.empty()) {
        prod::LimitsLoad load = prod::LoadLimitsFile(command.store.limits);
        if (!load.limits) {
            error = load.error;
            return std::nullopt;
        }
        step.limits = std::move(load.limits);
    }
    // The store is opened only when a DUT is named, so a database setting without a DUT opens
    // nothing and saves nothing.
    if (!command.store.dut.empty()) {
        step.store = store::OpenResultStore(command.store.db, error);
        if (!step.store)
            return std::nullopt;
    }
    return step;
}

ExitCode FinishProduction(ProductionStep &step, const MeasureCommand &command,
                          const station::MeasurementResult &result, nlohmann::json *json) {
    store::RecordContext context;
    context.station = StationName();
    context.dut = command.store.dut;
    context.operatorName = command.store.operatorName;
    context.mode = ModeName(command.mode);
    context.settingsJson = SettingsJson(command);
    // With no background file this is "{}"; otherwise it holds the file name and the number of
    // background points.
    context.backgroundJson =
        command.background.empty()
            ? std::string("{}")
            : nlohmann::json{{"file", command.background}, {"points", result.background.size()}}
                  .dump();
    context.programVersion = std::string("kmr ") + KMR_VERSION;
    context.kind = command.direction == Direction::Reflection ? prod::SpectrumKind::Reflection
                                                              : prod::SpectrumKind::Transmission;
    context.demuxPort = command.store.demux;
    context.gridGHz = command.store.gridGHz;
    context.limits = step.limits;
    store::RecordBuild built = store::BuildRecord(context, result);
    // A record the build refuses ends the run with ExitCode::Measurement before anything is saved
    // or printed.
    if (!built.record) {
        Message(built.error);
        return ExitCode::Measurement;
    }
    store::MeasurementRecord &r = *built.record;

    store::SaveOutcome saved;
    if (step.store) {
        // A failed save also gives ExitCode::Measurement. On success the store's id is copied into
        // the record, so the output shows it.
        saved = step.store->save(r);
        if (!saved.ok) {
            Message("the measurement could not be stored: " + saved.error);
            return ExitCode::Measurement;
        }
        r.id = saved.id;
    }
    // With JSON requested nothing is printed here; the caller's document receives the production
    // object and the function returns Ok.
    if (json) {
        nlohmann::json production = {{"channels", ChannelsJson(r)}};
        if (r.verdict)
            production["verdict"] = prod::PassText(r.verdict->pass);
        if (step.store)
            production["stored"] = {
                {"id", saved.id}, {"where", step.store->where()}, {"spooled", saved.spooled}};
        (*json)["production"] = production;
        return ExitCode::Ok;
    }
    PrintVerdict(r);
    if (step.store) {
        // A spooled save prints its id together with the error text the store gave, rather than
        // the store's location.
        if (saved.spooled)
            std::printf("spooled %s (server away: %s); uploaded when it answers\n",
                        saved.id.c_str(), saved.error.c_str());
        else
            std::printf("stored %s in %s\n", saved.id.c_str(), step.store->where().c_str());
    }
    return ExitCode::Ok;
}

} // namespace kmr
