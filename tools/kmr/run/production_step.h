// What `kmr measure` does with --dut/--limits: the limits file read and the store opened
// before any sweep (a typo never costs one), then the production analysis, the verdicts
// and the stored record after it.
#pragma once

#include "cli/kmr_options.h"

#include "measurement/measurement_result.h"
#include "product_limits.h"
#include "result_store.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace kmr {

struct ProductionStep {
    std::optional<station::production::Limits> limits;
    std::unique_ptr<station::store::ResultStore> store; // with --dut
};

// nullopt with a one-line reason (exit 1).
std::optional<ProductionStep> PrepareProduction(const MeasureCommand &command, std::string &error);

// Analyses, judges, stores and prints (or adds to `json` when given). Exit 0 whatever the
// verdict; 3 when the analysis refuses the spectrum or the record could not be kept.
ExitCode FinishProduction(ProductionStep &step, const MeasureCommand &command,
                          const station::MeasurementResult &result, nlohmann::json *json);

} // namespace kmr
