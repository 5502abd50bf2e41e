/*
 * Maps MeasurementRecord onto the four result tables and back, and answers list and statistics
 * queries over them. InsertRecord writes the measurement row first and, only when that row is new,
 * the channel figures, widths and rule verdicts in batched multi-row inserts; SelectRecord reads
 * the measurement row, then refills channels, widths and verdicts from the child tables by 1-based
 * channel number. FigureColumns ties each channel_results column to a ChannelFigures member, so
 * inserts, reads and statistics walk the same list in the same order. SelectStats gathers per
 * channel and quantity in a StatsTable, aggregated on the server for PostgreSQL and by streaming
 * rows otherwise.
 */
#include "record_sql.h"

#include "record_values.h"
#include "repeatability.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace station::store {

namespace {

using production::ChannelFigures;
using production::Quantity;

// Links a channel_results column to the ChannelFigures member it holds; entries without a quantity
// are stored and read back but left out of the statistics.
struct FigureColumn {
    const char *column;
    double ChannelFigures::*member;
    std::optional<Quantity> quantity; // in the repeatability figures
};

// This order is the column order of every statement built from the list and of the reads by index
// that follow them; 14 entries, 11 of them with a quantity.
const std::vector<FigureColumn> &FigureColumns() {
    static const std::vector<FigureColumn> columns = {
        {"peak_level_db", &ChannelFigures::peakLevelDb, Quantity::PeakLevelDb},
        {"insertion_loss_db", &ChannelFigures::insertionLossDb, Quantity::InsertionLossDb},
        {"peak_nm", &ChannelFigures::peakNm, Quantity::PeakNm},
        {"centre_nm", &ChannelFigures::centreNm, Quantity::CentreNm},
        {"centre_thz", &ChannelFigures::centreTHz, Quantity::CentreTHz},
        {"left_nm", &ChannelFigures::leftNm, std::nullopt},
        {"right_nm", &ChannelFigures::rightNm, std::nullopt},
        {"grid_thz", &ChannelFigures::gridTHz, std::nullopt},
        {"offset_ghz", &ChannelFigures::offsetGHz, Quantity::OffsetGHz},
        {"offset_pm", &ChannelFigures::offsetPm, Quantity::OffsetPm},
        {"ripple_db", &ChannelFigures::rippleDb, Quantity::RippleDb},
        {"adjacent_isolation_db", &ChannelFigures::adjacentIsolationDb,
         Quantity::AdjacentIsolationDb},
        {"non_adjacent_isolation_db", &ChannelFigures::nonAdjacentIsolationDb,
         Quantity::NonAdjacentIsolationDb},
        {"notch_depth_db", &ChannelFigures::notchDepthDb, Quantity::NotchDepthDb},
    };
    return columns;
}

// Shared by the insert and by SelectRecord, which reads the values back by position in this order.
const char *kMeasurementColumns =
    "id, station, module_part_number, module_serial_number, module_firmware, module_model, "
    "laser, dut, operator, started_utc, ended_utc, mode, settings, averages, detector_channel, "
    "background, points, wavelengths_nm, levels_db, limits, channel_count, channel_count_pass, "
    "verdict, library_version, program_version";
// Has to match the 25 names in kMeasurementColumns and the 25 values InsertRecord appends.
constexpr int kMeasurementColumnCount = 25;

// "($1, $2, ...), ($n+1, ...)" for `rows` rows of `columns` values.
std::string Placeholders(size_t rows, size_t columns) {
    // Placeholder numbers run on across rows: 2 rows of 3 columns give "($1, $2, $3), ($4, $5,
    // $6)".
    std::string s;
    size_t n = 1;
    for (size_t r = 0; r < rows; ++r) {
        s += r ? ", (" : "(";
        for (size_t c = 0; c < columns; ++c, ++n)
            s += (c ? ", $" : "$") + std::to_string(n);
        s += ")";
    }
    return s;
}

// Many rows in few statements: a round trip per statement is what a server costs.
bool InsertRows(SqlConnection &db, const std::string &head, size_t columns,
                const std::vector<SqlValue> &values) {
    // Chunks of 400 rows bound the parameters per statement: channel_results' 17 columns make at
    // most 6800. 950 width rows go as 400, 400 and 150.
    const size_t rowsPerStatement = 400;
    // values holds whole rows back to back; an empty list runs no statement.
    const size_t rows = values.size() / columns;
    for (size_t first = 0; first < rows; first += rowsPerStatement) {
        const size_t count = std::min(rowsPerStatement, rows - first);
        std::vector<SqlValue> chunk(values.begin() + static_cast<std::ptrdiff_t>(first * columns),
                                    values.begin() +
                                        static_cast<std::ptrdiff_t>((first + count) * columns));
        if (!db.run(head + " VALUES " + Placeholders(count, columns), chunk))
            return false;
    }
    return true;
}

// Built one value at a time: GCC 12 warns falsely about variants in initialiser lists.
template <typename... Values> void Append(std::vector<SqlValue> &out, Values &&...values) {
    (out.emplace_back(std::forward<Values>(values)), ...);
}

SqlValue TextOrNull(const std::optional<std::string> &t) {
    if (!t)
        return SqlNull{};
    return *t;
}

// Each placeholder number is the size of params after its push: with a DUT and a start time the
// clause is " WHERE m.dut = $1 AND m.started_utc >= $2", with params holding both in that order.
// Empty filters add nothing, so no filter gives an empty clause.
std::string Where(const std::string &dut, const std::string &since, std::vector<SqlValue> &params,
                  const std::string &verdict = "") {
    std::string w;
    auto add = [&](const char *condition, const std::string &value) {
        params.push_back(value);
        w += (w.empty() ? " WHERE " : " AND ") + std::string(condition) + " $" +
             std::to_string(params.size());
    };
    if (!dut.empty())
        add("m.dut =", dut);
    if (!since.empty())
        add("m.started_utc >=", since);
    if (!verdict.empty())
        add("m.verdict =", verdict);
    return w;
}

} // namespace

SaveResult InsertRecord(SqlConnection &db, const MeasurementRecord &r) {
    const auto &v = r.verdict;
    std::vector<SqlValue> m;
    // Values follow kMeasurementColumns. Empty settings and background are stored as "{}"; limits,
    // the passing-channel count and the verdict are NULL when the record has no limits or verdict.
    Append(m, r.id, r.station, r.module.partNumber, r.module.serialNumber, r.module.firmware,
           r.module.model, r.laser, r.dut, r.operatorName, r.startedUtc, r.endedUtc, r.mode,
           r.settingsJson.empty() ? std::string("{}") : r.settingsJson,
           static_cast<long long>(r.averages), static_cast<long long>(r.detectorChannel),
           r.backgroundJson.empty() ? std::string("{}") : r.backgroundJson,
           static_cast<long long>(r.wavelengthsNm.size()), SqlBlob{FloatsToBytes(r.wavelengthsNm)},
           SqlBlob{FloatsToBytes(r.levelsDb)},
           r.limits ? SqlValue(production::LimitsToJson(*r.limits)) : SqlValue(SqlNull{}),
           static_cast<long long>(r.channels.size()),
           v ? SqlValue(static_cast<long long>(v->channelCountPass)) : SqlValue(SqlNull{}),
           TextOrNull(v ? std::optional<std::string>(production::PassText(v->pass)) : std::nullopt),
           r.libraryVersion, r.programVersion);
    // ON CONFLICT makes a second save of the same id insert nothing; changes() then reports 0 and
    // the child rows are not written again.
    if (!db.run(std::string("INSERT INTO measurements (") + kMeasurementColumns + ") VALUES " +
                    Placeholders(1, kMeasurementColumnCount) + " ON CONFLICT (id) DO NOTHING",
                m))
        return SaveResult::Failed;
    if (db.changes() == 0)
        return SaveResult::AlreadyStored;

    const auto &columns = FigureColumns();
    std::string head = "INSERT INTO channel_results (measurement_id, channel";
    for (const FigureColumn &c : columns)
        head += std::string(", ") + c.column;
    head += ", verdict)";
    std::vector<SqlValue> rows, widths, rules;
    for (size_t i = 0; i < r.channels.size(); ++i) {
        const ChannelFigures &c = r.channels[i];
        // Channels are numbered from 1 in the tables; SelectRecord maps them back to index channel
        // - 1.
        const long long channel = static_cast<long long>(i) + 1;
        rows.push_back(r.id);
        rows.push_back(channel);
        for (const FigureColumn &col : columns)
            rows.push_back(RealOrNull(c.*col.member));
        // A channel's verdict is taken by index and is NULL when there is no verdict or it covers
        // fewer channels.
        if (v && i < v->channels.size())
            rows.push_back(std::string(production::PassText(v->channels[i].pass)));
        else
            rows.push_back(SqlNull{});
        for (const production::LevelWidth &w : c.widths)
            Append(widths, r.id, channel, w.levelDb, RealOrNull(w.leftNm), RealOrNull(w.rightNm),
                   RealOrNull(w.widthNm));
        if (v && i < v->channels.size())
            for (size_t k = 0; k < v->channels[i].rules.size(); ++k) {
                const production::RuleVerdict &rv = v->channels[i].rules[k];
                // Rules are numbered by their position in the channel's list, from 0, which keeps
                // the key unique per channel; level_db is filled only for bandwidth rules, and a
                // missing min or max goes in as NULL.
                Append(rules, r.id, channel, static_cast<long long>(k),
                       std::string(production::NameOf(rv.rule.quantity)),
                       rv.rule.quantity == Quantity::BandwidthNm ? SqlValue(rv.rule.levelDb)
                                                                 : SqlValue(SqlNull{}),
                       rv.rule.min ? SqlValue(*rv.rule.min) : SqlValue(SqlNull{}),
                       rv.rule.max ? SqlValue(*rv.rule.max) : SqlValue(SqlNull{}),
                       RealOrNull(rv.value), static_cast<long long>(rv.pass));
            }
    }
    // columns.size() + 3 counts measurement_id, channel and verdict around the figure columns.
    if (!InsertRows(db, head, columns.size() + 3, rows) ||
        !InsertRows(db,
                    "INSERT INTO channel_widths (measurement_id, channel, level_db, left_nm, "
                    "right_nm, width_nm)",
                    6, widths) ||
        !InsertRows(db,
                    "INSERT INTO rule_verdicts (measurement_id, channel, rule, quantity, level_db, "
                    "min_value, max_value, value, pass)",
                    9, rules))
        return SaveResult::Failed;
    return SaveResult::Stored;
}

std::optional<MeasurementRecord> SelectRecord(SqlConnection &db, const std::string &id,
                                              std::string &error) {
    // The handler runs at most once because id is the primary key; when no row matches, nullopt
    // comes back with error untouched.
    std::optional<MeasurementRecord> out;
    std::optional<std::string> limitsJson;
    std::optional<bool> countPass;
    std::string verdict;
    const bool ok =
        db.run(std::string("SELECT ") + kMeasurementColumns + " FROM measurements WHERE id = $1",
               {id}, [&](const SqlRow &row) {
                   MeasurementRecord r;
                   int c = 0;
                   r.id = row.text(c++);
                   r.station = row.text(c++);
                   r.module.partNumber = row.text(c++);
                   r.module.serialNumber = row.text(c++);
                   r.module.firmware = row.text(c++);
                   r.module.model = row.text(c++);
                   r.laser = row.text(c++);
                   r.dut = row.text(c++);
                   r.operatorName = row.text(c++);
                   r.startedUtc = row.text(c++);
                   r.endedUtc = row.text(c++);
                   r.mode = row.text(c++);
                   r.settingsJson = row.text(c++);
                   r.averages = static_cast<int>(row.integer(c++));
                   r.detectorChannel = static_cast<int>(row.integer(c++));
                   r.backgroundJson = row.text(c++);
                   c++; // points: the blobs carry their own length
                   r.wavelengthsNm = BytesToFloats(row.blob(c++));
                   r.levelsDb = BytesToFloats(row.blob(c++));
                   if (!row.isNull(c))
                       limitsJson = row.text(c);
                   c++;
                   // channels is sized from channel_count so that the child rows below can be
                   // placed by channel number.
                   r.channels.resize(static_cast<size_t>(row.integer(c++)));
                   if (!row.isNull(c))
                       countPass = row.integer(c) != 0;
                   c++;
                   if (!row.isNull(c))
                       verdict = row.text(c);
                   c++;
                   r.libraryVersion = row.text(c++);
                   r.programVersion = row.text(c++);
                   out = std::move(r);
               });
    if (!ok) {
        error = db.error();
        return std::nullopt;
    }
    if (!out)
        return std::nullopt;
    MeasurementRecord &r = *out;
    if (limitsJson) {
        const production::LimitsLoad load = production::ParseLimits(*limitsJson);
        r.limits = load.limits;
    }
    // The verdict is rebuilt from the stored summary: a NULL passing-channel count reads as
    // passed, and each channel starts passing with no rules until channel_results and
    // rule_verdicts fill it in.
    if (!verdict.empty()) {
        production::Verdict v;
        v.pass = verdict == "PASS";
        v.channelCountPass = countPass.value_or(true);
        v.channelCount = static_cast<int>(r.channels.size());
        for (size_t i = 0; i < r.channels.size(); ++i)
            v.channels.push_back({static_cast<int>(i) + 1, true, {}});
        r.verdict = v;
    }
    const auto &columns = FigureColumns();
    std::string select = "SELECT channel";
    for (const FigureColumn &col : columns)
        select += std::string(", ") + col.column;
    select += ", verdict FROM channel_results WHERE measurement_id = $1 ORDER BY channel";
    // Channel numbers outside 1 to channel_count give nullptr, and their rows are ignored.
    auto channelAt = [&](long long channel) -> ChannelFigures * {
        if (channel < 1 || channel > static_cast<long long>(r.channels.size()))
            return nullptr;
        return &r.channels[static_cast<size_t>(channel - 1)];
    };
    bool rowsOk =
        db.run(select, {id},
               [&](const SqlRow &row) {
                   ChannelFigures *c = channelAt(row.integer(0));
                   if (!c)
                       return;
                   // Figure columns start at index 1 after channel, so k ends on the verdict
                   // column.
                   int k = 1;
                   for (const FigureColumn &col : columns)
                       c->*col.member = row.real(k++);
                   if (r.verdict && !row.isNull(k))
                       r.verdict->channels[static_cast<size_t>(row.integer(0) - 1)].pass =
                           row.text(k) == "PASS";
               }) &&
        db.run("SELECT channel, level_db, left_nm, right_nm, width_nm FROM channel_widths WHERE "
               "measurement_id = $1 ORDER BY channel, level_db DESC",
               {id},
               [&](const SqlRow &row) {
                   ChannelFigures *c = channelAt(row.integer(0));
                   if (!c)
                       return;
                   production::LevelWidth w;
                   w.levelDb = row.real(1);
                   w.leftNm = row.real(2);
                   w.rightNm = row.real(3);
                   w.widthNm = row.real(4);
                   // A NULL width reads as NaN, so found comes back false for a width that was not
                   // found.
                   w.found = std::isfinite(w.widthNm);
                   c->widths.push_back(w);
               }) &&
        db.run("SELECT channel, quantity, level_db, min_value, max_value, value, pass FROM "
               "rule_verdicts WHERE measurement_id = $1 ORDER BY channel, rule",
               {id}, [&](const SqlRow &row) {
                   // Rule rows of a record without a verdict, or outside its channels, are
                   // ignored. A quantity name this program does not know reads as PeakLevelDb; the
                   // rule order comes from ORDER BY rule.
                   const long long channel = row.integer(0);
                   if (!r.verdict || channel < 1 ||
                       channel > static_cast<long long>(r.verdict->channels.size()))
                       return;
                   production::RuleVerdict rv;
                   rv.rule.quantity =
                       production::QuantityNamed(row.text(1)).value_or(Quantity::PeakLevelDb);
                   // A NULL level, as stored for every non-bandwidth rule, reads as 0.
                   rv.rule.levelDb = row.isNull(2) ? 0.0 : row.real(2);
                   if (!row.isNull(3))
                       rv.rule.min = row.real(3);
                   if (!row.isNull(4))
                       rv.rule.max = row.real(4);
                   rv.value = row.real(5);
                   rv.pass = row.integer(6) != 0;
                   r.verdict->channels[static_cast<size_t>(channel - 1)].rules.push_back(rv);
               });
    if (!rowsOk) {
        error = db.error();
        return std::nullopt;
    }
    return out;
}

bool SelectSummaries(SqlConnection &db, const ListFilter &filter,
                     std::vector<MeasurementSummary> &out, std::string &error) {
    std::vector<SqlValue> params;
    // The limit is pushed last, so its number is params.size(): with only a DUT filter it is LIMIT
    // $2.
    const std::string where = Where(filter.dut, filter.sinceUtc, params, filter.verdict);
    params.push_back(static_cast<long long>(filter.limit));
    // Oldest first: with more matches than filter.limit, the earliest started are returned, ties
    // broken by id.
    const std::string sql = "SELECT m.id, m.station, m.dut, m.operator, m.started_utc, m.mode, "
                            "m.channel_count, m.verdict FROM measurements m" +
                            where + " ORDER BY m.started_utc, m.id LIMIT $" +
                            std::to_string(params.size());
    if (!db.run(sql, params, [&](const SqlRow &row) {
            MeasurementSummary s;
            s.id = row.text(0);
            s.station = row.text(1);
            s.dut = row.text(2);
            s.operatorName = row.text(3);
            s.startedUtc = row.text(4);
            s.mode = row.text(5);
            s.channelCount = static_cast<int>(row.integer(6));
            s.verdict = row.isNull(7) ? "" : row.text(7);
            // Appends to out without clearing it.
            out.push_back(s);
        })) {
        error = db.error();
        return false;
    }
    return true;
}

namespace {

// Accumulators per (channel, quantity, level), found without a tree search for the rows
// that follow each other in key order.
class StatsTable {
public:
    // Consecutive calls for the same key return the cached accumulator, so rows that arrive
    // grouped by key skip the look-up in acc_. Levels compare exactly.
    production::RunningStats &at(int channel, Quantity q, double level) {
        if (last_ && lastChannel_ == channel && lastQuantity_ == q && lastLevel_ == level)
            return *last_;
        last_ = &acc_[{channel, static_cast<int>(q), level}];
        lastChannel_ = channel;
        lastQuantity_ = q;
        lastLevel_ = level;
        return *last_;
    }
    // Figures the database worked out itself.
    void set(int channel, Quantity q, double level, long long count, double mean, double stdDev,
             double min, double max) {
        // Figures aggregated by the server go straight to done_ and bypass the accumulators.
        production::QuantityStats s;
        s.channel = channel;
        s.key = {q, level};
        s.count = static_cast<long>(count);
        s.mean = mean;
        s.stdDev = stdDev;
        s.min = min;
        s.max = max;
        done_.push_back(s);
    }
    // Rows from both sources are merged and sorted by channel, then quantity, then level from
    // highest down: widths at -0.5, -1 and -3 dB come out in that order.
    void emit(std::vector<production::QuantityStats> &out) const {
        out.insert(out.end(), done_.begin(), done_.end());
        production::AppendStatsRows(acc_, out);
        std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
            return std::tuple(a.channel, static_cast<int>(a.key.quantity), -a.key.levelDb) <
                   std::tuple(b.channel, static_cast<int>(b.key.quantity), -b.key.levelDb);
        });
    }

private:
    production::StatsAccumulator acc_;
    std::vector<production::QuantityStats> done_;
    production::RunningStats *last_ = nullptr;
    int lastChannel_ = 0;
    Quantity lastQuantity_ = Quantity::PeakLevelDb;
    double lastLevel_ = 0.0;
};

} // namespace

// PostgreSQL aggregates on the server (its STDDEV_SAMP keeps the precision of float8 sums
// of nearly equal values): a row per group travels instead of every value.
static bool SelectStatsOnServer(SqlConnection &db, const std::vector<SqlValue> &params,
                                const std::string &where,
                                const std::vector<const FigureColumn *> &columns,
                                StatsTable &table) {
    // Five aggregates per column: count, mean, spread, minimum, maximum. STDDEV_SAMP of a single
    // value is NULL and is turned into 0.
    auto aggregates = [](const std::string &v) {
        return ", COUNT(" + v + "), AVG(" + v + "), COALESCE(STDDEV_SAMP(" + v + "), 0), MIN(" + v +
               "), MAX(" + v + ")";
    };
    std::string select = "SELECT t.channel";
    for (const FigureColumn *col : columns)
        select += aggregates(std::string("t.") + col->column);
    select += " FROM channel_results t JOIN measurements m ON m.id = t.measurement_id" + where +
              " GROUP BY t.channel";
    // first is the index of the count; a group whose values are all NULL has count 0 and is left
    // out.
    auto put = [&](const SqlRow &row, int first, int channel, Quantity q, double level) {
        if (row.integer(first) > 0)
            table.set(channel, q, level, row.integer(first), row.real(first + 1),
                      row.real(first + 2), row.real(first + 3), row.real(first + 4));
    };
    return db.run(select, params,
                  [&](const SqlRow &row) {
                      // Column k's block starts at 1 + 5k after the channel: the third quantity's
                      // count is at index 11.
                      for (size_t k = 0; k < columns.size(); ++k)
                          put(row, 1 + 5 * static_cast<int>(k), static_cast<int>(row.integer(0)),
                              *columns[k]->quantity, 0.0);
                  }) &&
           db.run("SELECT t.channel, t.level_db" + aggregates("t.width_nm") +
                      " FROM channel_widths t JOIN measurements m ON m.id = t.measurement_id" +
                      where + " GROUP BY t.channel, t.level_db",
                  params, [&](const SqlRow &row) {
                      // Width rows carry channel and level first, so the block starts at index 2,
                      // and each level forms its own group.
                      put(row, 2, static_cast<int>(row.integer(0)), Quantity::BandwidthNm,
                          row.real(1));
                  });
}

// The rows stream through once (no sorting in the database), each value into its running
// mean and spread (Welford: no precision lost on centres near 1550 nm that differ by
// picometres).
bool SelectStats(SqlConnection &db, const StatsFilter &filter, SeriesStats &out,
                 std::string &error) {
    std::vector<SqlValue> params;
    // No verdict filter here: the statistics cover passing, failing and unjudged measurements
    // alike.
    const std::string where = Where(filter.dut, filter.sinceUtc, params);
    std::vector<const FigureColumn *> columns;
    std::string select = "SELECT t.channel";
    // Only columns with a quantity enter the statistics; select itself runs only when the dialect
    // is not PostgreSQL.
    for (const FigureColumn &col : FigureColumns())
        if (col.quantity) {
            columns.push_back(&col);
            select += std::string(", t.") + col.column;
        }
    select += " FROM channel_results t JOIN measurements m ON m.id = t.measurement_id" + where;
    // Per channel: one accumulator per column.
    std::map<long long, std::vector<production::RunningStats *>> byChannel;
    StatsTable table;
    const bool ok =
        db.run("SELECT COUNT(*), SUM(CASE WHEN m.verdict = 'PASS' THEN 1 ELSE 0 END), "
               "SUM(CASE WHEN m.verdict = 'FAIL' THEN 1 ELSE 0 END) FROM measurements m" +
                   where,
               params,
               [&](const SqlRow &row) {
                   // SUM over no rows is NULL and reads as 0. Whatever is neither PASS nor FAIL
                   // counts as without limits: 10 measurements, 7 passed and 2 failed leave 1.
                   out.measurements = row.integer(0);
                   out.passed = row.isNull(1) ? 0 : row.integer(1);
                   out.failed = row.isNull(2) ? 0 : row.integer(2);
                   out.withoutLimits = out.measurements - out.passed - out.failed;
               }) &&
        (db.dialect() == Dialect::Postgres
             ? SelectStatsOnServer(db, params, where, columns, table)
             : db.run(select, params,
                      [&](const SqlRow &row) {
                          // The first row of a channel fetches one accumulator per quantity column
                          // and keeps the pointers, so later rows of that channel add without
                          // going through the table again.
                          const long long channel = row.integer(0);
                          auto it = byChannel.find(channel);
                          if (it == byChannel.end()) {
                              std::vector<production::RunningStats *> slots;
                              for (const FigureColumn *col : columns)
                                  slots.push_back(
                                      &table.at(static_cast<int>(channel), *col->quantity, 0.0));
                              it = byChannel.emplace(channel, std::move(slots)).first;
                          }
                          // NULL reads as NaN, which an accumulator leaves out.
                          for (size_t k = 0; k < columns.size(); ++k)
                              it->second[k]->add(row.real(static_cast<int>(k) + 1));
                      }) &&
                   db.run("SELECT t.channel, t.level_db, t.width_nm FROM channel_widths t JOIN "
                          "measurements "
                          "m ON m.id = t.measurement_id" +
                              where,
                          params, [&](const SqlRow &row) {
                              // Width rows have no ORDER BY, so at() finds each accumulator by
                              // channel, bandwidth and level, using its cache when consecutive
                              // rows share a key.
                              table
                                  .at(static_cast<int>(row.integer(0)), Quantity::BandwidthNm,
                                      row.real(1))
                                  .add(row.real(2));
                          }));
    if (!ok) {
        error = db.error();
        return false;
    }
    // Runs only after every query succeeded, so a failure leaves out.quantities as it was.
    table.emit(out.quantities);
    return true;
}

bool SelectIdsInStoredOrder(SqlConnection &db, std::vector<std::string> &ids, std::string &error) {
    // Appends every measurement id in rowid order; ids is not cleared first.
    if (!db.run("SELECT id FROM measurements ORDER BY rowid", {},
                [&](const SqlRow &row) { ids.push_back(row.text(0)); })) {
        error = db.error();
        return false;
    }
    return true;
}

bool DeleteRecord(SqlConnection &db, const std::string &id) {
    // The child tables declare ON DELETE CASCADE on measurement_id. The call also returns true
    // when no row has this id.
    return db.run("DELETE FROM measurements WHERE id = $1", {id});
}

} // namespace station::store
