// The faults a soak scan may meet: kmrsim's fault modes, each with the codes a sound
// library gives for it. One row per fault; a new kmrsim fault mode is one more row.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace soak {

struct SoakFault {
    const char *name;
    std::vector<std::string> simArgs;
    std::set<int> connectCodes; // Lumavo_Initialize_Connection
    std::set<int> scanCodes;    // the scan's final status, when the connection stood
};

// A module that never answers the sweep command itself is waited for the whole reply
// budget the design gives a sweep (minutes): not a soak case. Silence is drawn for the
// block replies instead, which a sound library re-requests and gives up on in bounded time.
// -6 no complete reply in time, -11 bad reply, -4 connection failed, -27/-28/-10 the
// module's trigger reports, -21 clock spacing. A fault the library can ride out (a
// re-request, a resynchronisation) also allows 1.
inline const std::vector<SoakFault> &SoakFaults() {
    static const std::vector<SoakFault> faults = {
        {"none", {}, {1}, {1}},
        {"silent-blocks", {"--fault", "silent", "--fault-on", "RULE"}, {1}, {-6, -11}},
        {"bad-checksum-blocks", {"--fault", "bad-checksum", "--fault-on", "SIGN"}, {1}, {-11}},
        {"garbage-before-blocks",
         {"--fault", "garbage-before", "--fault-on", "REFC", "--garbage-pause-ms", "0"},
         {1},
         {1}},
        {"garbage-paused", {"--fault", "garbage-before", "--fault-on", "SIGN"}, {1}, {1}},
        {"split-pause-blocks", {"--fault", "split-pause", "--fault-on", "RULE"}, {1}, {1, -6, -11}},
        {"trig4", {"--fault", "trig4"}, {1}, {-27}},
        {"trig5", {"--fault", "trig5"}, {1}, {-28}},
        {"trig9", {"--fault", "trig9"}, {1}, {-10}},
        {"corrupt-cal-byte", {"--fault", "corrupt-cal-byte=5000"}, {-4}, {}},
        {"page-order", {"--fault", "page-order"}, {1}, {1}},
        {"silent-after-pages", {"--fault", "silent-after-pages=3"}, {-4}, {}},
        {"block-silent", {"--block-fault", "silent", "--block-fault-at", "2"}, {1}, {1, -6, -11}},
        {"block-bad-checksum",
         {"--block-fault", "bad-checksum", "--block-fault-at", "2"},
         {1},
         {1, -11}},
        {"clock-missed-fringe", {"--clock-fault", "missed-fringe"}, {1}, {1, -21}},
        {"clock-wrong-spacing", {"--clock-fault", "wrong-spacing"}, {1}, {1, -21}},
    };
    return faults;
}

} // namespace soak
