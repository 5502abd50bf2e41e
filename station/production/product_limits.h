// A product's limits, read from its JSON limits file and checked on load: every key, type
// and quantity is known, or the file is refused with a message naming what is wrong.
//
//   {"product": "DMX-100G-8", "channelCount": 8,
//    "limits": [{"quantity": "insertionLossDb", "max": 2.0},
//               {"quantity": "bandwidthNm", "levelDb": -0.5, "min": 0.2},
//               {"quantity": "offsetPm", "min": -20, "max": 20}]}
#pragma once

#include "quantities.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace station::production {

struct LimitRule {
    Quantity quantity = Quantity::InsertionLossDb;
    double levelDb = 0.0; // BandwidthNm: the level the width is taken at
    std::optional<double> min, max;
};

struct Limits {
    std::string product;
    std::optional<int> channelCount;
    std::vector<LimitRule> rules;
};

struct LimitsLoad {
    std::optional<Limits> limits; // empty when refused
    std::string error;            // why, naming the key, value or quantity
};

LimitsLoad ParseLimits(std::string_view json);
LimitsLoad LoadLimitsFile(const std::string &path);
// The same limits as JSON that ParseLimits reads back (for the store and exports).
std::string LimitsToJson(const Limits &limits);
// Bandwidth levels the rules need, so the analysis measures them.
std::vector<double> LevelsNeeded(const Limits &limits);

} // namespace station::production
