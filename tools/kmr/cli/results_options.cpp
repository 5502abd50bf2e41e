/*
 * Adds the result-store options to `kmr measure` and builds `kmr results` with its list, show,
 * export and stats subcommands, all writing into one ResultsParser. CLI11 fills the raw texts and
 * value fields. After parsing, FinishResultsCommand picks the action from the subcommand that ran,
 * checks the shape of --since, folds --verdict to upper case and applies per-action rules,
 * returning a one-line reason or an empty string. CheckStoreOptions checks how --dut, --operator
 * and --db pair up in the same way.
 */
#include "cli/results_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

namespace kmr {

namespace {

// The same forms the store accepts: "2026-12-13", "2026-12-13T04:05[:06[.789]][Z]".
bool LooksLikeUtc(const std::string &t) {
    // Only the shape is checked, not ranges. Positions 4 and 7 must be '-', 10 'T', 13 and 16 ':',
    // and 19 '.' or 'Z'; all other positions are digits, except that a last character 'Z' is
    // allowed. A month of 13 would still pass.
    if (t.size() < 10 || t.size() > 24)
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (i == 4 || i == 7) {
            if (c != '-')
                return false;
        } else if (i == 10) {
            if (c != 'T')
                return false;
        } else if (i == 13 || i == 16) {
            if (c != ':')
                return false;
        } else if (i == 19) {
            if (c != '.' && c != 'Z')
                return false;
        } else if (!digit && !(c == 'Z' && i + 1 == t.size())) {
            return false;
        }
    }
    return true;
}

} // namespace

void AddStoreOptions(CLI::App &measure, StoreOptions &o) {
    measure.add_option("--dut", o.dut, "DUT id: the measurement is stored with its verdict");
    measure.add_option("--operator", o.operatorName, "who measured (with --dut)");
    measure.add_option("--limits", o.limits, "limits file (JSON): per-channel and overall verdict")
        ->check(CLI::ExistingFile);
    measure.add_option("--db", o.db,
                       "results database: postgresql://... or a SQLite file (default: "
                       "LUMAVO_DB, else $XDG_DATA_HOME/lumavo/results.db)");
    measure.add_flag("--demux", o.demux, "one port of a demultiplexer: isolation is measured");
    // Any grid value other than 50 or 100 is a parse error.
    measure.add_option("--grid", o.gridGHz, "ITU grid spacing for the offsets, GHz: 50|100")
        ->check(CLI::IsMember({50, 100}));
}

// Checked both ways: --dut without --operator, and --operator or --db without --dut. --limits
// alone passes here.
std::string CheckStoreOptions(const StoreOptions &o) {
    if (!o.dut.empty() && o.operatorName.empty())
        return "--dut needs --operator: a stored measurement names who made it";
    if (o.dut.empty() && (!o.operatorName.empty() || !o.db.empty()))
        return "--operator and --db store a measurement: give --dut too";
    return "";
}

// Each subcommand gets its own --db bound to the same field, so the option is accepted before or
// after the subcommand name.
void AddResultsCommand(CLI::App &app, ResultsParser &p) {
    p.command = app.add_subcommand("results", "stored measurements: list, show, export, stats");
    // Exactly one of list, show, export or stats must follow results.
    p.command->require_subcommand(1);
    p.command->add_option("--db", p.value.db, "results database (as for measure)");
    auto addDb = [&](CLI::App *sub) {
        sub->add_option("--db", p.value.db, "results database (as for measure)");
    };
    p.list = p.command->add_subcommand("list", "measurements, oldest first");
    p.list->add_option("--dut", p.value.dut, "of this DUT only");
    p.list->add_option("--since", p.sinceText, "started at or after (UTC, 2026-12-13[T04:05])");
    p.list->add_option("--verdict", p.verdictText, "pass|fail");
    p.list->add_option("--limit", p.value.limit, "at most this many (default 1000)")
        ->check(CLI::PositiveNumber);
    p.list->add_flag("--json", p.value.json, "one JSON document on stdout");
    p.show = p.command->add_subcommand("show", "one measurement with its figures and verdicts");
    p.show->add_option("id", p.value.id, "measurement id")->required();
    p.show->add_flag("--json", p.value.json, "the whole record as JSON (spectrum included)");
    p.exportCmd = p.command->add_subcommand("export", "one measurement to a file");
    p.exportCmd->add_option("id", p.value.id, "measurement id")->required();
    p.exportCmd->add_option("--out", p.value.out, "FILE.csv (figures) or FILE.json (all)")
        ->required();
    p.stats = p.command->add_subcommand("stats", "yield and repeatability of a series");
    p.stats->add_option("--dut", p.value.dut, "the DUT's measurements");
    p.stats->add_option("--since", p.sinceText, "measurements started at or after (UTC)");
    p.stats->add_flag("--json", p.value.json, "one JSON document on stdout");
    for (CLI::App *sub : {p.list, p.show, p.exportCmd, p.stats})
        addDb(sub);
}

// The final else yields Stats; because require_subcommand(1) guarantees one subcommand ran, only
// stats reaches it.
std::string FinishResultsCommand(ResultsParser &p) {
    ResultsCommand &v = p.value;
    if (*p.list)
        v.action = ResultsAction::List;
    else if (*p.show)
        v.action = ResultsAction::Show;
    else if (*p.exportCmd)
        v.action = ResultsAction::Export;
    else
        v.action = ResultsAction::Stats;
    // An empty --since is left unset rather than checked.
    if (!p.sinceText.empty()) {
        if (!LooksLikeUtc(p.sinceText))
            return "--since takes a UTC time such as 2026-12-13 or 2026-12-13T04:05, not '" +
                   p.sinceText + "'";
        v.since = p.sinceText;
    }
    std::string verdict = p.verdictText;
    // Upper-casing lets "pass" or "Pass" become "PASS"; the error message still quotes the text as
    // it was typed.
    std::transform(verdict.begin(), verdict.end(), verdict.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!verdict.empty() && verdict != "PASS" && verdict != "FAIL")
        return "--verdict takes pass or fail, not '" + p.verdictText + "'";
    v.verdict = verdict;
    // stats with neither filter would cover every stored measurement, so it is refused.
    if (v.action == ResultsAction::Stats && v.dut.empty() && v.since.empty())
        return "stats needs --dut or --since";
    if (v.action == ResultsAction::Export) {
        // The size guard keeps size() - suffix.size() from wrapping on a short name; the match is
        // case sensitive, so "X.CSV" is rejected.
        const auto ends = [&](const std::string &suffix) {
            return v.out.size() >= suffix.size() &&
                   v.out.compare(v.out.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (!ends(".csv") && !ends(".json"))
            return "--out must end in .csv or .json";
    }
    return "";
}

} // namespace kmr
