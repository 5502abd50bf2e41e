// The pass bands kmrsim writes to its truth file (JSON), read with a few string searches so
// that the tests hold their measurements against the simulator's own numbers.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kmrtest {

struct BandTruth {
    double leftNm = 0.0;  // -3 dB edge on the short side
    double rightNm = 0.0; // -3 dB edge on the long side
    double centreNm = 0.0;
    double levelDb = 0.0; // top of the band, dB relative to a thru connection
};

// The number after "key": inside text[from, to); false when it is not there.
inline bool NumberAfter(const std::string &text, const std::string &key, size_t from, size_t to,
                        double &value) {
    const size_t at = text.find("\"" + key + "\":", from);
    if (at == std::string::npos || at >= to)
        return false;
    const char *start = text.c_str() + at + key.size() + 3;
    char *end = nullptr;
    value = std::strtod(start, &end);
    return end != start;
}

// Every object of the "channels" array; empty when the file is missing or malformed.
inline std::vector<BandTruth> ReadBandTruth(const std::string &path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<BandTruth> bands;
    const size_t list = text.find("\"channels\"");
    if (list == std::string::npos)
        return bands;
    const size_t listEnd = text.find(']', list);
    size_t at = text.find('{', list);
    while (at != std::string::npos && at < listEnd) {
        const size_t close = text.find('}', at);
        if (close == std::string::npos)
            return {};
        BandTruth b;
        if (!NumberAfter(text, "leftNm", at, close, b.leftNm) ||
            !NumberAfter(text, "rightNm", at, close, b.rightNm) ||
            !NumberAfter(text, "centreNm", at, close, b.centreNm) ||
            !NumberAfter(text, "levelDb", at, close, b.levelDb))
            return {};
        bands.push_back(b);
        at = text.find('{', close);
    }
    return bands;
}

} // namespace kmrtest
