/*
 * Implements the results command. It opens the result store named by the database setting, then
 * lists summaries, shows or exports one record, or prints statistics, each as text or JSON.
 * RecordJson and ChannelsJson turn a record into JSON, and Csv turns it into CSV; both take column
 * names from QuantityLabel and write unmeasured figures as null or as empty cells. Bad input and
 * unknown ids end with Usage, and a store query that fails ends with Connection.
 */
#include "run/results_commands.h"

#include "output/output_file.h"

#include "record_values.h"
#include "result_store.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace kmr {

namespace {

namespace prod = station::production;
namespace store = station::store;

void Message(const std::string &text) {
    std::fprintf(stderr, "kmr: %s\n", text.c_str());
}

// JSON has no NaN: a figure that was not measured is null.
nlohmann::json Value(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

// Only bandwidth is labelled with its level, through %g; for example, a level of -0.5 gives the
// name followed by "@-0.5".
std::string QuantityLabel(const prod::QuantityKey &k) {
    std::string label = prod::NameOf(k.quantity);
    if (k.quantity == prod::Quantity::BandwidthNm) {
        char level[32];
        std::snprintf(level, sizeof level, "@%g", k.levelDb);
        label += level;
    }
    return label;
}

std::string Cell(double v) {
    // An unmeasured figure is an empty cell; %.10g keeps up to ten significant digits and drops
    // trailing zeros.
    if (!std::isfinite(v))
        return "";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string Field(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Csv(const store::MeasurementRecord &r) {
    std::ostringstream s;
    // Each record field becomes a "# key,value" line ahead of the table; the verdict is empty when
    // the record was not judged.
    for (const auto &[key, value] : std::vector<std::pair<std::string, std::string>>{
             {"id", r.id},
             {"station", r.station},
             {"dut", r.dut},
             {"operator", r.operatorName},
             {"started_utc", r.startedUtc},
             {"ended_utc", r.endedUtc},
             {"mode", r.mode},
             {"module_sn", r.module.serialNumber},
             {"laser", r.laser},
             {"verdict", r.verdict ? prod::PassText(r.verdict->pass) : ""}})
        s << "# " << key << "," << Field(value) << "\n";
    std::vector<prod::QuantityKey> keys;
    // The columns come from the first channel's keys, and every row is read with those same keys.
    // With no channels the table is just a "channel,verdict" header line.
    if (!r.channels.empty())
        keys = prod::KeysOf(r.channels.front());
    s << "channel";
    for (const prod::QuantityKey &k : keys)
        s << "," << QuantityLabel(k);
    s << ",verdict\n";
    for (size_t i = 0; i < r.channels.size(); ++i) {
        // Channel numbers start at 1.
        s << i + 1;
        for (const prod::QuantityKey &k : keys)
            s << "," << Cell(prod::ValueOf(r.channels[i], k.quantity, k.levelDb));
        s << ","
          << (r.verdict && i < r.verdict->channels.size()
                  ? prod::PassText(r.verdict->channels[i].pass)
                  : "")
          << "\n";
    }
    return s.str();
}

// Reports the store's own error message and returns null when the store cannot be opened.
std::unique_ptr<store::ResultStore> Open(const std::string &db) {
    std::string error;
    auto s = store::OpenResultStore(db, error);
    if (!s)
        Message(error);
    return s;
}

} // namespace

nlohmann::json ChannelsJson(const store::MeasurementRecord &r) {
    nlohmann::json rows = nlohmann::json::array();
    for (size_t i = 0; i < r.channels.size(); ++i) {
        nlohmann::json row = {{"channel", i + 1}};
        // Here each channel uses its own keys, so rows may differ in their fields, unlike in the
        // CSV.
        for (const prod::QuantityKey &k : prod::KeysOf(r.channels[i]))
            row[QuantityLabel(k)] = Value(prod::ValueOf(r.channels[i], k.quantity, k.levelDb));
        // Rule details appear only when the verdict covers this channel.
        if (r.verdict && i < r.verdict->channels.size()) {
            const prod::ChannelVerdict &v = r.verdict->channels[i];
            row["verdict"] = prod::PassText(v.pass);
            nlohmann::json rules = nlohmann::json::array();
            for (const prod::RuleVerdict &rv : v.rules) {
                nlohmann::json rule = {
                    {"quantity", QuantityLabel({rv.rule.quantity, rv.rule.levelDb})},
                    {"value", Value(rv.value)},
                    {"pass", rv.pass}};
                // A missing bound is left out of the rule object rather than written as null.
                if (rv.rule.min)
                    rule["min"] = *rv.rule.min;
                if (rv.rule.max)
                    rule["max"] = *rv.rule.max;
                rules.push_back(rule);
            }
            row["rules"] = rules;
        }
        rows.push_back(row);
    }
    return rows;
}

nlohmann::json RecordJson(const store::MeasurementRecord &r, bool withSpectrum) {
    nlohmann::json doc = {
        {"id", r.id},
        {"station", r.station},
        {"module",
         {{"partNumber", r.module.partNumber},
          {"serialNumber", r.module.serialNumber},
          {"firmware", r.module.firmware},
          {"model", r.module.model}}},
        {"laser", r.laser},
        {"dut", r.dut},
        {"operator", r.operatorName},
        {"startedUtc", r.startedUtc},
        {"endedUtc", r.endedUtc},
        {"mode", r.mode},
        {"settings", nlohmann::json::parse(r.settingsJson, nullptr, false)},
        {"averages", r.averages},
        {"detectorChannel", r.detectorChannel},
        {"background", nlohmann::json::parse(r.backgroundJson, nullptr, false)},
        {"points", r.wavelengthsNm.size()},
        {"channels", ChannelsJson(r)},
        {"limits",
         r.limits ? nlohmann::json::parse(prod::LimitsToJson(*r.limits)) : nlohmann::json(nullptr)},
        {"verdict",
         r.verdict ? nlohmann::json(prod::PassText(r.verdict->pass)) : nlohmann::json(nullptr)},
        {"libraryVersion", r.libraryVersion},
        {"programVersion", r.programVersion},
    };
    // The spectrum is added only on request. Levels pass through Value, so NaN points become null.
    if (withSpectrum) {
        doc["wavelengthNm"] = r.wavelengthsNm;
        nlohmann::json levels = nlohmann::json::array();
        for (float v : r.levelsDb)
            levels.push_back(Value(v));
        doc["levelDb"] = levels;
    }
    return doc;
}

ExitCode RunResults(const ResultsCommand &c) {
    // A date that reads well but is no date (month 13) must not quietly select everything.
    if (!c.since.empty() && store::NormaliseUtc(c.since).empty()) {
        Message("--since: '" + c.since + "' is not a UTC time");
        return ExitCode::Usage;
    }
    // A store that cannot be opened counts as a usage error, not a connection error.
    auto s = Open(c.db);
    if (!s)
        return ExitCode::Usage;
    std::string error;
    switch (c.action) {
    case ResultsAction::List: {
        std::vector<store::MeasurementSummary> rows;
        store::ListFilter f;
        f.dut = c.dut;
        f.sinceUtc = store::NormaliseUtc(c.since);
        f.verdict = c.verdict;
        f.limit = c.limit;
        // A failed query is reported as a connection failure.
        if (!s->list(f, rows, error)) {
            Message(error);
            return ExitCode::Connection;
        }
        if (c.json) {
            nlohmann::json out = nlohmann::json::array();
            for (const auto &m : rows)
                out.push_back({{"id", m.id},
                               {"station", m.station},
                               {"dut", m.dut},
                               {"operator", m.operatorName},
                               {"startedUtc", m.startedUtc},
                               {"mode", m.mode},
                               {"channels", m.channelCount},
                               {"verdict", m.verdict.empty() ? nlohmann::json(nullptr)
                                                             : nlohmann::json(m.verdict)}});
            std::printf("%s\n", out.dump(2).c_str());
            return ExitCode::Ok;
        }
        // The DUT and operator are printed as JSON strings, so an empty value or one containing
        // spaces still shows as one quoted token.
        for (const auto &m : rows)
            std::printf("%s  %s  %-4s  %2d ch  %s  %s\n", m.id.c_str(), m.startedUtc.c_str(),
                        m.verdict.empty() ? "-" : m.verdict.c_str(), m.channelCount,
                        nlohmann::json(m.dut).dump().c_str(),
                        nlohmann::json(m.operatorName).dump().c_str());
        return ExitCode::Ok;
    }
    case ResultsAction::Show:
    case ResultsAction::Export: {
        std::optional<OutputFile> out;
        // The output file is reserved before the record is loaded, so a bad output path fails
        // before the store is queried; the content is written only by commit.
        if (c.action == ResultsAction::Export) {
            std::optional<OutputFile> reserved = OutputFile::Reserve(c.out, error);
            if (!reserved) {
                Message(error);
                return ExitCode::Usage;
            }
            out.emplace(std::move(*reserved));
        }
        const auto r = s->load(c.id, error);
        if (!r) {
            // An empty error from load means the id was not found, which is a usage error; a
            // filled error means the store failed, which is Connection.
            Message(error.empty() ? "no measurement " + c.id + " in " + s->where() : error);
            return error.empty() ? ExitCode::Usage : ExitCode::Connection;
        }
        if (out) {
            // The format follows the exact ".json" suffix: "a.json" gives JSON, while "a.JSON" or
            // "a.txt" gives CSV.
            const bool json = c.out.size() >= 5 && c.out.substr(c.out.size() - 5) == ".json";
            if (!out->commit(json ? RecordJson(*r, true).dump(2) + "\n" : Csv(*r), error)) {
                Message(error);
                return ExitCode::Usage;
            }
            return ExitCode::Ok;
        }
        // Show prints the spectrum only with --json; the plain form leaves it out to stay
        // readable.
        if (c.json) {
            std::printf("%s\n", RecordJson(*r, true).dump(2).c_str());
            return ExitCode::Ok;
        }
        std::printf("%s", RecordJson(*r, false).dump(2).c_str());
        std::printf("\n");
        return ExitCode::Ok;
    }
    case ResultsAction::Stats: {
        store::SeriesStats st;
        if (!s->stats({c.dut, store::NormaliseUtc(c.since)}, st, error)) {
            Message(error);
            return ExitCode::Connection;
        }
        // Records without limits are left out of the yield: 9 passed and 1 failed give 90. With
        // none judged the yield is NaN, shown as null in JSON or "-" in text.
        const long judged = st.passed + st.failed;
        const double yield = judged ? 100.0 * static_cast<double>(st.passed) / judged : NAN;
        if (c.json) {
            nlohmann::json rows = nlohmann::json::array();
            for (const auto &q : st.quantities)
                rows.push_back({{"channel", q.channel},
                                {"quantity", QuantityLabel(q.key)},
                                {"count", q.count},
                                {"mean", q.mean},
                                {"stdDev", q.stdDev},
                                {"min", q.min},
                                {"max", q.max}});
            std::printf("%s\n", nlohmann::json{{"measurements", st.measurements},
                                               {"passed", st.passed},
                                               {"failed", st.failed},
                                               {"withoutLimits", st.withoutLimits},
                                               {"yieldPercent", Value(yield)},
                                               {"figures", rows}}
                                    .dump(2)
                                    .c_str());
            return ExitCode::Ok;
        }
        std::printf("measurements %ld, passed %ld, failed %ld, without limits %ld, yield %s\n",
                    st.measurements, st.passed, st.failed, st.withoutLimits,
                    judged ? (Cell(yield) + " %").c_str() : "-");
        // Mean, min and max are printed with 9 significant digits and the standard deviation with
        // 4.
        std::printf("%-3s %-28s %6s %16s %12s %16s %16s\n", "ch", "quantity", "n", "mean",
                    "std_dev", "min", "max");
        for (const auto &q : st.quantities)
            std::printf("%-3d %-28s %6ld %16.9g %12.4g %16.9g %16.9g\n", q.channel,
                        QuantityLabel(q.key).c_str(), q.count, q.mean, q.stdDev, q.min, q.max);
        return ExitCode::Ok;
    }
    }
    // Reached only by an action value outside the cases above.
    return ExitCode::Ok;
}

} // namespace kmr
