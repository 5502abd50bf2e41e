/*
 * Holds the per-model table, one row per model type in index order; ProfileOf returns a row, or a
 * fallback profile for any type outside the table.
 */
#include "base/model_profile.h"

#include <iterator>

namespace lumavo {

namespace {

// Shared codings for the table's sign, ref and tias columns, each pairing a sample coding with the
// dark offset it subtracts.
constexpr ChannelCoding kPlain{SampleCoding::Plain, DarkOffset::None};
constexpr ChannelCoding kNone{SampleCoding::NotStored, DarkOffset::None};
constexpr ChannelCoding kSignDark{SampleCoding::Dark, DarkOffset::Sign};
constexpr ChannelCoding kRefLog{SampleCoding::LogDark, DarkOffset::Ref};
constexpr ChannelCoding kTias1Log{SampleCoding::LogDark, DarkOffset::Tias1};
constexpr ChannelCoding kTias45Dark{SampleCoding::Dark, DarkOffset::Tias45};

// clang-format off
constexpr ModelProfile kProfiles[] = {
    // name        sign       ref      tias         det blend  extclk samples cap    limits CH-1, CH-2, CH-3
    {"KMR-100",   kPlain,    kPlain,  kPlain,      1,  false, false, 9000,  9000,  15800, 15800, 15800},
    {"KMR-200",   kSignDark, kRefLog, kTias1Log,   1,  true,  false, 10000, 22000, 47800, 48000, 48000},
    {"KMR-100DC", kPlain,    kPlain,  kPlain,      2,  false, true,  9000,  9000,  15800, 15800, 15800},
    {"KMR-100M",  kPlain,    kPlain,  kPlain,      2,  false, true,  9000,  9000,  15800, 15800, 15800},
    {"KMR-200EF", kSignDark, kRefLog, kTias45Dark, 1,  false, true,  10000, 9000,  47800, 48000, 48000},
    {"KMR-200DC", kSignDark, kRefLog, kTias45Dark, 2,  false, true,  10000, 9000,  47800, 48000, 48000},
};
constexpr ModelProfile kUnknownProfile =
    {"",          kNone,     kNone,   kNone,       0,  false, false, 9000,  9000,  15800, 15800, 15800};
// clang-format on

} // namespace

const ModelProfile &ProfileOf(int modelType) {
    // The range check keeps negative or too-large types from indexing the table. Type 4, for
    // instance, gives one detector, an external clock, 10000 samples per sweep and a fixed-step
    // cap of 9000.
    if (modelType < 0 || modelType >= static_cast<int>(std::size(kProfiles)))
        return kUnknownProfile;
    return kProfiles[modelType];
}

} // namespace lumavo
