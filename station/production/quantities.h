// The quantities a production analysis yields per channel, by the names used in limits
// files, the results store and exports.
#pragma once

#include "production_analysis.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace station::production {

enum class Quantity {
    PeakLevelDb,
    InsertionLossDb,
    PeakNm,
    CentreNm,
    CentreTHz,
    GridTHz,
    OffsetGHz,
    OffsetPm,
    RippleDb,
    BandwidthNm, // at a level
    AdjacentIsolationDb,
    NonAdjacentIsolationDb,
    NotchDepthDb,
};

struct QuantityName {
    Quantity quantity;
    const char *name;
};

const std::vector<QuantityName> &QuantityNames();
const char *NameOf(Quantity q);
std::optional<Quantity> QuantityNamed(std::string_view name);

// One figure of a channel; NaN when it was not measured (a level not reached, no window).
// levelDb only matters for BandwidthNm.
double ValueOf(const ChannelFigures &c, Quantity q, double levelDb = 0.0);

// Every (quantity, level) a channel carries, the bandwidths once per level; the order the
// store and the exports use.
struct QuantityKey {
    Quantity quantity;
    double levelDb = 0.0; // BandwidthNm only, else 0
};
std::vector<QuantityKey> KeysOf(const ChannelFigures &c);

} // namespace station::production
