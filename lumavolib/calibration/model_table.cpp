/*
 * Maps a model type index to its fixed properties. Indices 0 to 5 pick a row of a constant table,
 * and any other value gets a shared fallback row.
 */
#include "calibration/model_table.h"

namespace lumavo {

namespace {

constexpr ModelProperties kModels[] = {
    {"KMR-100", false, 15800, 15800, 15800},  {"KMR-200", false, 47800, 48000, 48000},
    {"KMR-100DC", true, 15800, 15800, 15800}, {"KMR-100M", true, 15800, 15800, 15800},
    {"KMR-200EF", true, 47800, 48000, 48000}, {"KMR-200DC", true, 47800, 48000, 48000},
};

constexpr ModelProperties kUnknownModel = {"", false, 15800, 15800, 15800};

} // namespace

const ModelProperties &LookUpModel(int modelType) {
    // The bound comes from the array size, so adding a row widens the accepted range.
    if (modelType < 0 || modelType >= static_cast<int>(sizeof kModels / sizeof kModels[0]))
        return kUnknownModel;
    return kModels[modelType];
}

} // namespace lumavo
