// Faults the simulated module commits on purpose, chosen with repeatable `--fault NAME`
// (NAME=ARG where the fault takes a value). See sim/README.md for the list.
#pragma once

#include "world/sim_options.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kmrsim {

struct FaultPlan {
    // Reply faults: they touch the replies to the commands in replyFaultWords (all commands
    // when empty).
    bool silent = false;
    bool badChecksum = false;
    bool garbageBefore = false;
    bool splitPause = false;
    bool hangUp = false; // close the line instead of answering (a pulled USB adapter)
    std::optional<uint16_t> replyStatus; // the reply's status word instead of the true one
    std::string replyWord;               // the reply goes out under this word instead
    std::set<std::string> replyFaultWords;

    // Answer "TRIG" with this status instead of the reply (0: off). Applies to trigWords;
    // when none were named: to "TLSS" if the module knows it, else to every command.
    uint16_t trigStatus = 0;
    std::set<std::string> trigWords;

    // Calibration faults.
    std::optional<size_t> corruptCalByte; // offset in the transmitted image
    bool pageOrder = false;
    std::vector<uint16_t> pageMap; // reply to CTAB page p carries page pageMap[p]
    int pageOrderFrom = 1;         // ... from the n-th CTAB request on (1 = the first)
    std::optional<int> silentAfterPages;

    int garbageBytes = 8;
    int garbagePauseMs = 50;
    int splitPauseMs = 700;

    // Throws std::invalid_argument for an unknown fault or a bad value.
    static FaultPlan fromOptions(const SimOptions &opts);

    // Settles the default trig target once every command is registered.
    void resolveTrigTarget(bool sweepCommandKnown);

    bool replyFaultsApply(const std::string &word) const;
    bool trigApplies(const std::string &word) const;
    uint16_t servedPage(uint16_t requested) const;

    static const char *helpText();
};

} // namespace kmrsim
