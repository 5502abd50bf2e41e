/*
 * Turns the text of a limits file into checked Limits, or into a refusal that names the first
 * problem and where it is. ParseLimits parses without exceptions and passes the document to Check.
 * Check walks the top-level keys, then each rule in file order, and builds messages with
 * UnknownKey, ReadNumber and Suggestion. LoadLimitsFile reads the whole file and puts the path in
 * front of any error. LimitsToJson writes the form Check accepts, and LevelsNeeded collects the
 * distinct bandwidth levels the rules use.
 */
#include "product_limits.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace station::production {

namespace {

using nlohmann::json;

// These are the only keys Check accepts, at the top level and in each rule; any other key is
// refused, and the closest of these is offered as a suggestion.
const std::vector<std::string> kTopKeys = {"product", "channelCount", "limits"};
const std::vector<std::string> kRuleKeys = {"quantity", "levelDb", "min", "max"};

// Levenshtein distance that ignores case, kept in one row: row[j] is the cost of turning the first
// i characters of a into the first j of b, and diagonal keeps the previous row's row[j-1] before
// it is overwritten. Example: "Max" against "max" is 0, and "mn" against "min" is 1.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// " (did you mean 'x'?)" for the closest known name within a few edits, else "".
std::string Suggestion(std::string_view word, const std::vector<std::string> &known) {
    std::string best;
    // Starting at 4 means only names within 3 edits are suggested. On a tie the earlier name in
    // known is kept, because only a strictly smaller distance replaces it. Example: the key "Max"
    // is unknown, lies 0 edits from "max", and so gets " (did you mean 'max'?)".
    size_t bestDistance = 4;
    for (const std::string &k : known) {
        const size_t d = EditDistance(word, k);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best.empty() ? "" : " (did you mean '" + best + "'?)";
}

std::string TypeName(const json &v) {
    // Every numeric kind (integer, unsigned or float) is reported as "a number"; other types use
    // the library's type name.
    return v.is_number() ? "a number" : std::string("a ") + v.type_name();
}

std::vector<std::string> KnownQuantities() {
    std::vector<std::string> names;
    for (const QuantityName &n : QuantityNames())
        names.push_back(n.name);
    return names;
}

LimitsLoad Refuse(std::string text) {
    return {std::nullopt, std::move(text)};
}

// Only the first unknown key, in the object's iteration order, is reported.
std::optional<std::string> UnknownKey(const json &object, const std::vector<std::string> &known,
                                      const std::string &where) {
    for (const auto &[key, value] : object.items())
        if (std::find(known.begin(), known.end(), key) == known.end())
            return where + ": unknown key '" + key + "'" + Suggestion(key, known);
    return std::nullopt;
}

// A missing key is not an error and leaves out as it was. A value that is present but not a
// number, or not finite, returns the message that refuses it.
std::optional<std::string> ReadNumber(const json &rule, const char *key, const std::string &where,
                                      std::optional<double> &out) {
    if (!rule.contains(key))
        return std::nullopt;
    const json &v = rule.at(key);
    if (!v.is_number())
        return where + "." + key + ": expected a number, found " + TypeName(v);
    out = v.get<double>();
    if (!std::isfinite(*out))
        return where + "." + key + ": not a finite number";
    return std::nullopt;
}

// The checks run in a fixed order: document type, unknown top-level keys, product, channelCount,
// the limits array, then each rule. The first failure is the one reported.
LimitsLoad Check(const json &doc) {
    if (!doc.is_object())
        return Refuse("limits file: expected an object, found " + TypeName(doc));
    if (auto e = UnknownKey(doc, kTopKeys, "limits file"))
        return Refuse(*e);
    Limits limits;
    if (!doc.contains("product"))
        return Refuse("limits file: 'product' is missing");
    if (!doc["product"].is_string())
        return Refuse("product: expected a string, found " + TypeName(doc["product"]));
    limits.product = doc["product"].get<std::string>();
    if (doc.contains("channelCount")) {
        const json &v = doc["channelCount"];
        // is_number_integer is tested first, so get<long long> only ever sees integers, and the
        // 1..1000 range keeps get<int> below in range. A JSON float such as 8.0 is refused; a
        // value of 0 reports "found 0".
        if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 1000)
            return Refuse("channelCount: expected a whole number from 1 to 1000, found " +
                          (v.is_number() ? v.dump() : TypeName(v)));
        limits.channelCount = v.get<int>();
    }
    if (!doc.contains("limits"))
        return Refuse("limits file: 'limits' is missing");
    const json &rules = doc["limits"];
    if (!rules.is_array())
        return Refuse("limits: expected an array, found " + TypeName(rules));
    for (size_t i = 0; i < rules.size(); ++i) {
        const json &r = rules[i];
        const std::string where = "limits[" + std::to_string(i) + "]";
        if (!r.is_object())
            return Refuse(where + ": expected an object, found " + TypeName(r));
        if (auto e = UnknownKey(r, kRuleKeys, where))
            return Refuse(*e);
        if (!r.contains("quantity"))
            return Refuse(where + ": 'quantity' is missing");
        if (!r["quantity"].is_string())
            return Refuse(where + ".quantity: expected a string, found " + TypeName(r["quantity"]));
        const std::string name = r["quantity"].get<std::string>();
        const auto q = QuantityNamed(name);
        if (!q)
            return Refuse(where + ".quantity: unknown quantity '" + name + "'" +
                          Suggestion(name, KnownQuantities()));
        LimitRule rule;
        rule.quantity = *q;
        std::optional<double> level;
        // A single loop reads min, max and levelDb through pointers, so all three get the same
        // type and finiteness checks. levelDb goes into a local first because only bandwidthNm may
        // keep it.
        for (auto [key, out] : {std::pair{"min", &rule.min}, std::pair{"max", &rule.max},
                                std::pair{"levelDb", &level}})
            if (auto e = ReadNumber(r, key, where, *out))
                return Refuse(*e);
        if (*q == Quantity::BandwidthNm) {
            if (!level)
                return Refuse(where + ": bandwidthNm needs 'levelDb' (for example -0.5)");
            // The negated comparison refuses 0 as well as positive levels. Example: levelDb 0.5
            // gives ".levelDb: must be below 0 dB, found 0.5".
            if (!(*level < 0.0))
                return Refuse(where + ".levelDb: must be below 0 dB, found " + r["levelDb"].dump());
            rule.levelDb = *level;
        } else if (level) {
            return Refuse(where + ".levelDb: only bandwidthNm takes a level, not " + name);
        }
        // A rule needs at least one bound. min equal to max is accepted; only min above max is
        // refused.
        if (!rule.min && !rule.max)
            return Refuse(where + ": " + name + " needs 'min', 'max' or both");
        if (rule.min && rule.max && *rule.min > *rule.max)
            return Refuse(where + ": min " + r["min"].dump() + " is above max " + r["max"].dump());
        limits.rules.push_back(rule);
    }
    return {limits, ""};
}

} // namespace

LimitsLoad ParseLimits(std::string_view text) {
    // With exceptions off, bad input gives a discarded value. Only then is the throwing parse run,
    // to get the parse_error message with its position. If that parse throws no parse_error, the
    // plain message is returned.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        // Parse again for the message: where the text stops being JSON.
        try {
            const json again = json::parse(text);
        } catch (const json::parse_error &e) {
            return Refuse(std::string("limits file is not valid JSON: ") + e.what());
        }
        return Refuse("limits file is not valid JSON");
    }
    return Check(doc);
}

LimitsLoad LoadLimitsFile(const std::string &path) {
    // Binary mode reads the bytes unchanged, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Refuse("cannot read the limits file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    LimitsLoad load = ParseLimits(text.str());
    // The path is added only on a refusal, giving "path: limits[0].max: ...". The unreadable-file
    // message already names the path and returns before this point.
    if (!load.limits)
        load.error = path + ": " + load.error;
    return load;
}

// Keys are written only where Check accepts them. channelCount appears only when set, levelDb only
// for bandwidthNm, and min and max only when present, so Limits that came out of Check round-trip
// through ParseLimits.
std::string LimitsToJson(const Limits &limits) {
    json doc;
    doc["product"] = limits.product;
    if (limits.channelCount)
        doc["channelCount"] = *limits.channelCount;
    doc["limits"] = json::array();
    for (const LimitRule &r : limits.rules) {
        json rule;
        rule["quantity"] = NameOf(r.quantity);
        if (r.quantity == Quantity::BandwidthNm)
            rule["levelDb"] = r.levelDb;
        if (r.min)
            rule["min"] = *r.min;
        if (r.max)
            rule["max"] = *r.max;
        doc["limits"].push_back(rule);
    }
    return doc.dump();
}

// Levels are compared exactly and kept in first-seen order. Two rules at -0.5 give one entry, and
// there are no entries when no rule is bandwidthNm.
std::vector<double> LevelsNeeded(const Limits &limits) {
    std::vector<double> levels;
    for (const LimitRule &r : limits.rules)
        if (r.quantity == Quantity::BandwidthNm &&
            std::find(levels.begin(), levels.end(), r.levelDb) == levels.end())
            levels.push_back(r.levelDb);
    return levels;
}

} // namespace station::production
