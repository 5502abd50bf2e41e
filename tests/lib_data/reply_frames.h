// The module's sample-block and logging replies, built byte by byte as the module sends
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datatest {

// A reply frame: 0xAA, the code, word count, status 0, the header words, the words,
// and the byte sum from the code to the last word.
inline std::vector<uint8_t> Frame(const char *code, const std::vector<uint16_t> &header,
                                  const std::vector<uint16_t> &words) {
    std::vector<uint8_t> m;
    m.reserve(13 + 2 * (header.size() + words.size()));
    m.push_back(0xAA);
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<uint8_t>(code[i]));
    const size_t count = 1 + header.size() + words.size();
    m.push_back(static_cast<uint8_t>(count >> 8));
    m.push_back(static_cast<uint8_t>(count));
    const auto put = [&m](uint16_t w) {
        m.push_back(static_cast<uint8_t>(w >> 8));
        m.push_back(static_cast<uint8_t>(w));
    };
    put(0); // status
    for (uint16_t w : header)
        put(w);
    for (uint16_t w : words)
        put(w);
    unsigned sum = 0;
    for (size_t i = 1; i < m.size(); ++i)
        sum += m[i];
    put(static_cast<uint16_t>(sum));
    return m;
}

inline const char *BlockCode(int channel) {
    static const char *const codes[] = {"SIGN", "REFC", "RULE", "TIAS"};
    return codes[channel];
}

// A sample block; countField overrides the count word (default: the number of samples).
inline std::vector<uint8_t> SampleBlock(int channel, int16_t reading,
                                        const std::vector<uint16_t> &samples, int countField = -1) {
    const uint16_t n = static_cast<uint16_t>(countField >= 0 ? countField : samples.size());
    return Frame(BlockCode(channel), {static_cast<uint16_t>(reading), n}, samples);
}

inline std::vector<uint8_t> LogReply(const std::vector<uint16_t> &values, int countField = -1) {
    const uint16_t n = static_cast<uint16_t>(countField >= 0 ? countField : values.size());
    return Frame("DLOG", {n}, values);
}

} // namespace datatest
