/*
 * Checks a proposed results configuration and turns a refusal into text for the client. With
 * storing off nothing is required; with storing on, the DUT is checked before the operator, so
 * only the first missing one is reported.
 */
#include "results_settings.h"

namespace kmrd {

ResultsRefusal CheckResults(const ResultsSettings &next) {
    if (!next.storing)
        return ResultsRefusal::None;
    if (next.dut.empty())
        return ResultsRefusal::NoDut;
    if (next.operatorName.empty())
        return ResultsRefusal::NoOperator;
    return ResultsRefusal::None;
}

const char *ResultsRefusalText(ResultsRefusal refusal) {
    switch (refusal) {
    case ResultsRefusal::None:
        return "";
    case ResultsRefusal::NoDut:
        return "storing results needs a DUT (RESults:DUT)";
    case ResultsRefusal::NoOperator:
        return "storing results needs an operator (RESults:OPERator)";
    }
    return "";
}

} // namespace kmrd
