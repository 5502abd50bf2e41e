/*
 * Links each Quantity to its name in limits files and to the ChannelFigures field that holds its
 * value. QuantityNames is the single table: NameOf and QuantityNamed search it in order, and
 * KeysOf walks it in order, so the table's order sets the order of the keys.
 */
#include "quantities.h"

#include <cmath>
#include <limits>

namespace station::production {

const std::vector<QuantityName> &QuantityNames() {
    // A function-local static, built once on first use.
    static const std::vector<QuantityName> names = {
        {Quantity::PeakLevelDb, "peakLevelDb"},
        {Quantity::InsertionLossDb, "insertionLossDb"},
        {Quantity::PeakNm, "peakNm"},
        {Quantity::CentreNm, "centreNm"},
        {Quantity::CentreTHz, "centreTHz"},
        {Quantity::GridTHz, "gridTHz"},
        {Quantity::OffsetGHz, "offsetGHz"},
        {Quantity::OffsetPm, "offsetPm"},
        {Quantity::RippleDb, "rippleDb"},
        {Quantity::BandwidthNm, "bandwidthNm"},
        {Quantity::AdjacentIsolationDb, "adjacentIsolationDb"},
        {Quantity::NonAdjacentIsolationDb, "nonAdjacentIsolationDb"},
        {Quantity::NotchDepthDb, "notchDepthDb"},
    };
    return names;
}

const char *NameOf(Quantity q) {
    for (const QuantityName &n : QuantityNames())
        if (n.quantity == q)
            return n.name;
    // "?" for a value missing from the table.
    return "?";
}

// Exact, case-sensitive match; "PeakNm" is not found.
std::optional<Quantity> QuantityNamed(std::string_view name) {
    for (const QuantityName &n : QuantityNames())
        if (name == n.name)
            return n.quantity;
    return std::nullopt;
}

double ValueOf(const ChannelFigures &c, Quantity q, double levelDb) {
    switch (q) {
    case Quantity::PeakLevelDb:
        return c.peakLevelDb;
    case Quantity::InsertionLossDb:
        return c.insertionLossDb;
    case Quantity::PeakNm:
        return c.peakNm;
    case Quantity::CentreNm:
        return c.centreNm;
    case Quantity::CentreTHz:
        return c.centreTHz;
    case Quantity::GridTHz:
        return c.gridTHz;
    case Quantity::OffsetGHz:
        return c.offsetGHz;
    case Quantity::OffsetPm:
        return c.offsetPm;
    case Quantity::RippleDb:
        return c.rippleDb;
    case Quantity::BandwidthNm:
        // A width is matched by its level within 1e-9. With no matching width, the break falls
        // through to NaN, as it also does for a level the request never measured.
        for (const LevelWidth &w : c.widths)
            if (std::fabs(w.levelDb - levelDb) < 1e-9)
                return w.widthNm;
        break;
    case Quantity::AdjacentIsolationDb:
        return c.adjacentIsolationDb;
    case Quantity::NonAdjacentIsolationDb:
        return c.nonAdjacentIsolationDb;
    case Quantity::NotchDepthDb:
        return c.notchDepthDb;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Each quantity gives one key with level 0, except bandwidthNm, which gives one key per measured
// width in the widths' order. With no widths, there is no bandwidth key.
std::vector<QuantityKey> KeysOf(const ChannelFigures &c) {
    std::vector<QuantityKey> keys;
    for (const QuantityName &n : QuantityNames()) {
        if (n.quantity != Quantity::BandwidthNm) {
            keys.push_back({n.quantity, 0.0});
            continue;
        }
        for (const LevelWidth &w : c.widths)
            keys.push_back({Quantity::BandwidthNm, w.levelDb});
    }
    return keys;
}

} // namespace station::production
