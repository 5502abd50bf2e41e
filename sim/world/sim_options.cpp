/*
 * Parses `--key value`, `--key=value` and bare `--flag` arguments into a multimap from key to
 * text, then answers typed lookups that fall back to a default. parse fills the map once. get,
 * getInt and getDouble return the fallback for an absent key, and the numeric readers throw
 * std::invalid_argument for a present value that is not a number. getAll returns every value given
 * for a repeated key.
 */
#include "world/sim_options.h"

#include <cstdlib>
#include <stdexcept>

namespace kmrsim {

SimOptions SimOptions::parse(int argc, const char *const *argv) {
    SimOptions out;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0)
            throw std::invalid_argument("unexpected argument '" + arg + "'");
        arg.erase(0, 2);
        auto eq = arg.find('=');
        if (eq != std::string::npos) {
            out.values_.emplace(arg.substr(0, eq), arg.substr(eq + 1));
        } else if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
            out.values_.emplace(arg, argv[++i]);
        } else {
            out.values_.emplace(arg, "");
        }
    }
    return out;
}

std::string SimOptions::get(const std::string &key, const std::string &fallback) const {
    auto it = values_.find(key);
    // With a repeated key, multimap::find may return any of the equal entries; use getAll to see
    // them all.
    return it == values_.end() ? fallback : it->second;
}

long SimOptions::getInt(const std::string &key, long fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    char *end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" reads as 8.
    long v = std::strtol(it->second.c_str(), &end, 0);
    // An empty value (a bare flag) is refused, and so is any trailing character, as in "12abc".
    if (it->second.empty() || *end != '\0')
        throw std::invalid_argument("--" + key + " needs a whole number, not '" + it->second + "'");
    return v;
}

double SimOptions::getDouble(const std::string &key, double fallback) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return fallback;
    char *end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    if (it->second.empty() || *end != '\0')
        throw std::invalid_argument("--" + key + " needs a number, not '" + it->second + "'");
    return v;
}

std::vector<std::string> SimOptions::getAll(const std::string &key) const {
    std::vector<std::string> out;
    auto range = values_.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

} // namespace kmrsim
