// The run-time control's command table: one request line ("device dwdm", "status") maps
// to a handler that returns one reply line, "ok ..." or "error ...". Parts of the simulator
// register what they let a caller change; the socket server only carries lines.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kmrsim {

// The words after the command word; the reply without its "ok " (a handler throws
// std::invalid_argument or std::runtime_error for an "error" reply with its message).
using ControlHandler = std::function<std::string(const std::vector<std::string> &args)>;

class ControlCommands {
public:
    void add(const std::string &word, std::string usage, ControlHandler handler);
    // One reply line (no line end) for one request line; never throws.
    std::string handle(const std::string &line) const;
    // "device thru|dwdm|notch|demux, status": what the table knows, for messages and --help.
    std::string usage() const;

private:
    struct Entry {
        std::string usage;
        ControlHandler handler;
    };
    std::map<std::string, Entry> entries_;
};

// The request's words, split on spaces and tabs.
std::vector<std::string> splitWords(const std::string &line);

} // namespace kmrsim
