// The command table: each header pattern ("SENSe:WAVelength:STARt", "INITiate[:IMMediate]",
// "SYSTem:ERRor[:NEXT]?", "*IDN?", a node that takes a numeric suffix written "TRACe#")
// maps to a handler. Resolution follows the rules for short and long forms, optional nodes
// and the path a previous command of the same message left.
#pragma once

#include "program_message.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kmrd::scpi {

class Call;
using Handler = std::function<void(Call &)>;

struct PatternNode {
    std::string longForm;  // upper case
    std::string shortForm; // the capitals of the pattern
    bool optional = false;
    bool takesSuffix = false;
};

struct TreeEntry {
    std::string pattern;
    bool common = false;
    bool query = false;
    std::vector<PatternNode> nodes;
    Handler handler;
};

struct Resolution {
    const TreeEntry *entry = nullptr; // nullptr: undefined header
    std::vector<int> suffixes;        // one per pattern node, 1 where none was written
    std::vector<HeaderNode> path;     // the path the next relative header starts from
};

class CommandTree {
public:
    // A later pattern with the same nodes and query form replaces the earlier one.
    void add(std::string_view pattern, Handler handler);
    // `current` is the path the previous command left (empty at the start of a message).
    Resolution resolve(const Header &header, const std::vector<HeaderNode> &current) const;
    const std::vector<TreeEntry> &entries() const { return entries_; }

private:
    std::vector<TreeEntry> entries_;
};

} // namespace kmrd::scpi
