// What kmrd stores with each measurement: the DUT, the operator, the product's limits, and
// whether storing is on. Shared by every client, like the measurement settings. A change
// is checked whole before anything is applied: storing on always has a DUT and an operator.
#pragma once

#include "product_limits.h"

#include <optional>
#include <string>

namespace kmrd {

struct ResultsSettings {
    std::string dut;
    std::string operatorName;
    std::string limitsPath; // as given; empty: measurements are stored without a verdict
    std::optional<station::production::Limits> limits;
    bool storing = false;
    bool demuxPort = false; // the spectrum is one port of a demultiplexer
    double gridGHz = 100.0; // 50 or 100
};

enum class ResultsRefusal {
    None,
    NoDut,      // storing on (or staying on) without a DUT
    NoOperator, // storing on (or staying on) without an operator
};

// The refusal the settings would give as they would be after a change.
ResultsRefusal CheckResults(const ResultsSettings &next);
const char *ResultsRefusalText(ResultsRefusal refusal);

// "PASS", "FAIL", or "NONE" for a record without limits.
struct StoredRecord {
    std::string id;
    std::string verdict = "NONE";
};

} // namespace kmrd
