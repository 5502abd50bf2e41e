// One program message (a line) split into commands: header mnemonics with their numeric
// suffixes, and parameters typed by their form. Names are checked against the command tree
// later; here only the syntax is judged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kmrd::scpi {

struct HeaderNode {
    std::string name; // upper case, suffix digits removed
    int suffix = -1;  // -1 when none was written
};

struct Header {
    bool common = false;   // *IDN and its kind: name holds the word without '*'
    bool absolute = false; // written with a leading ':'
    bool query = false;
    std::vector<HeaderNode> nodes;
};

struct Parameter {
    enum class Kind { Numeric, Character, String };
    Kind kind = Kind::Numeric;
    double number = 0; // Numeric
    std::string unit;  // Numeric: suffix as written, upper case, "" for none
    std::string text;  // Character: upper case; String: the contents, quotes undone
};

struct Command {
    Header header;
    std::vector<Parameter> params;
};

struct ProgramMessage {
    std::vector<Command> commands; // the whole commands before any error, in order
    int error = 0;                 // 0, or the standard code of the first faulty command
    std::string errorDetail;       // a short piece of the faulty text
};

ProgramMessage ParseProgramMessage(std::string_view text);

} // namespace kmrd::scpi
