// RESults: what is stored with each measurement, and storing itself. Like every setting,
// refused with -221 while a measurement runs, so a record holds what was set when it began.
#include "instrument.h"

#include "scpi/response_format.h"

#include <filesystem>

namespace kmrd {
namespace {

using scpi::Call;
namespace err = scpi::err;

// A string parameter's contents; -104 for a number or a mnemonic.
std::optional<std::string> Text(Call &c, size_t i) {
    // Callers check the parameter count first, so index i exists.
    const scpi::Parameter &p = c.params()[i];
    if (p.kind != scpi::Parameter::Kind::String) {
        c.error(err::kDataType, "a quoted string");
        return std::nullopt;
    }
    return p.text;
}

// Every handler captures a copy of this object; the copies hold references to the same tree and
// instrument, which must outlive the registered handlers.
class ResultsCommands {
public:
    ResultsCommands(scpi::CommandTree &tree, Instrument &ins) : tree_(tree), ins_(ins) {}

    void addAll() {
        // Each accessor returns a reference to its field, so addText can both write it into a copy
        // and read it for the query.
        addText("RESults:DUT", [](ResultsSettings &s) -> std::string & { return s.dut; });
        addText("RESults:OPERator",
                [](ResultsSettings &s) -> std::string & { return s.operatorName; });
        tree_.add("RESults:LIMits:FILE", [*this](Call &c) {
            if (!settable(c))
                return;
            auto path = Text(c, 0);
            if (!path)
                return;
            // The change is made on a copy of the current settings, and the whole copy goes to
            // setResults, so a refused change leaves nothing half-applied.
            ResultsSettings next = ins_.results();
            next.limitsPath = *path;
            // An empty path leaves the limits cleared, so later records are stored without a
            // verdict.
            next.limits.reset();
            if (!path->empty()) {
                std::error_code ec;
                // The error_code overload reports a missing or unreadable path as -256 here
                // instead of throwing.
                if (!std::filesystem::is_regular_file(*path, ec)) {
                    c.error(err::kFileNameNotFound, "no limits file " + *path);
                    return;
                }
                // The loader runs only on an existing regular file, and its own error text is
                // passed back with -224.
                station::production::LimitsLoad load = station::production::LoadLimitsFile(*path);
                if (!load.limits) {
                    c.error(err::kIllegalParameterValue, load.error);
                    return;
                }
                next.limits = std::move(load.limits);
            }
            apply(c, std::move(next));
        });
        tree_.add("RESults:LIMits:FILE?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(scpi::QuotedString(ins_.results().limitsPath));
        });
        tree_.add("RESults:LIMits:PRODuct?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(scpi::QuotedString(ins_.results().limits ? ins_.results().limits->product
                                                                 : std::string()));
        });
        tree_.add("RESults:STATe", [*this](Call &c) {
            if (!settable(c))
                return;
            // boolean() reports a bad value itself and returns empty, so nothing is applied.
            if (auto on = c.boolean(0)) {
                ResultsSettings next = ins_.results();
                next.storing = *on;
                apply(c, std::move(next));
            }
        });
        tree_.add("RESults:STATe?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.results().storing ? "1" : "0");
        });
        tree_.add("RESults:DEMux", [*this](Call &c) {
            if (!settable(c))
                return;
            if (auto on = c.boolean(0)) {
                ResultsSettings next = ins_.results();
                next.demuxPort = *on;
                apply(c, std::move(next));
            }
        });
        tree_.add("RESults:DEMux?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.results().demuxPort ? "1" : "0");
        });
        tree_.add("RESults:GRID", [*this](Call &c) {
            if (!settable(c))
                return;
            // The spec bounds the value to 50..100 with 100 as default; a value such as 75 passes
            // it and is refused just below.
            auto ghz = c.number(0, {scpi::Unit::None, 50, 100, 100, true});
            if (!ghz)
                return;
            if (*ghz != 50 && *ghz != 100) {
                c.error(err::kDataOutOfRange, "the grid is 50 or 100 GHz");
                return;
            }
            ResultsSettings next = ins_.results();
            next.gridGHz = *ghz;
            apply(c, std::move(next));
        });
        tree_.add("RESults:GRID?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(scpi::FormatInt(static_cast<long long>(ins_.results().gridGHz)));
        });
        tree_.add("RESults:LAST:ID?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(scpi::QuotedString(ins_.lastStored().id));
        });
        // The verdict is sent unquoted, unlike the record id.
        tree_.add("RESults:LAST:VERDict?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.lastStored().verdict);
        });
    }

private:
    bool settable(Call &c) const {
        // Exactly one parameter; expect reports the count error itself.
        if (!c.expect(1, 1))
            return false;
        if (ins_.measuring()) {
            c.error(err::kSettingsConflict, "a measurement is running");
            return false;
        }
        return true;
    }

    void apply(Call &c, ResultsSettings next) const {
        std::string detail;
        // A nonzero return is the SCPI error code with detail filled in; zero means the settings
        // were applied.
        if (const int code = ins_.setResults(std::move(next), &detail))
            c.error(code, detail);
    }

    template <typename Field> void addText(const std::string &pattern, Field field) {
        tree_.add(pattern, [*this, field](Call &c) {
            if (!settable(c))
                return;
            if (auto text = Text(c, 0)) {
                ResultsSettings next = ins_.results();
                // field returns a reference into next, so this assignment changes only that field
                // of the copy.
                field(next) = *text;
                apply(c, std::move(next));
            }
        });
        tree_.add(pattern + "?", [*this, field](Call &c) {
            if (!c.expect(0, 0))
                return;
            // A copy is taken because field needs a non-const ResultsSettings.
            ResultsSettings current = ins_.results();
            c.reply(scpi::QuotedString(field(current)));
        });
    }

    scpi::CommandTree &tree_;
    Instrument &ins_;
};

} // namespace

void AddResultsCommands(scpi::CommandTree &tree, Instrument &instrument) {
    // The temporary only registers handlers; each handler keeps its own copy.
    ResultsCommands(tree, instrument).addAll();
}

} // namespace kmrd
