// The simulator's command-line options: `--key value`, `--key=value` or a bare `--flag`.
// Each part of the simulator reads the keys it knows; `--help` lists them all.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kmrsim {

class SimOptions {
public:
    // Throws std::invalid_argument on a malformed argument (not starting with "--").
    static SimOptions parse(int argc, const char *const *argv);

    bool has(const std::string &key) const { return values_.count(key) != 0; }
    std::string get(const std::string &key, const std::string &fallback = "") const;
    // Throws std::invalid_argument when the value is present but not a number.
    long getInt(const std::string &key, long fallback) const;
    double getDouble(const std::string &key, double fallback) const;
    // Every occurrence of a repeatable key, e.g. several --fault options.
    std::vector<std::string> getAll(const std::string &key) const;

    void set(const std::string &key, const std::string &value) { values_.emplace(key, value); }

private:
    std::multimap<std::string, std::string> values_;
};

} // namespace kmrsim
