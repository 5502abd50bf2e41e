// The results store's part of the command line: what `kmr measure` needs to store and
// judge a measurement, and the `kmr results` command (list, show, export, stats).
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace kmr {

// kmr measure ... --dut ID --operator NAME [--limits FILE] [--db URL] [--demux] [--grid 50]
struct StoreOptions {
    std::string dut; // non-empty: the measurement is stored
    std::string operatorName;
    std::string limits; // limits file: verdicts
    std::string db;     // empty: LUMAVO_DB or the default SQLite file
    bool demux = false; // the DUT is one port of a demultiplexer: isolation
    int gridGHz = 100;  // 50 or 100
    bool wanted() const { return !dut.empty() || !limits.empty(); }
};

enum class ResultsAction { List, Show, Export, Stats };

struct ResultsCommand {
    ResultsAction action = ResultsAction::List;
    std::string db;
    std::string id;      // show, export
    std::string out;     // export: .csv or .json
    std::string dut;     // list, stats
    std::string since;   // list, stats: ISO 8601 UTC (normalised)
    std::string verdict; // list: "PASS" or "FAIL"
    long limit = 1000;   // list
    bool json = false;
};

void AddStoreOptions(CLI::App &measure, StoreOptions &options);
// Checks what CLI11 cannot; a one-line reason, or empty.
std::string CheckStoreOptions(const StoreOptions &options);

struct ResultsParser {
    CLI::App *command = nullptr; // `results`
    CLI::App *list = nullptr, *show = nullptr, *exportCmd = nullptr, *stats = nullptr;
    ResultsCommand value;
    std::string verdictText, sinceText;
};

void AddResultsCommand(CLI::App &app, ResultsParser &parser);
// After parsing: fills parser.value; a one-line reason, or empty.
std::string FinishResultsCommand(ResultsParser &parser);

} // namespace kmr
