// Outcome of writing a results file: a failure carries the reason for the operator.
#pragma once

#include <string>

namespace kmrdemo {

struct SaveStatus {
    bool ok = true;
    std::string message; // empty when ok

    static SaveStatus failure(std::string why) { return {false, std::move(why)}; }
};

} // namespace kmrdemo
