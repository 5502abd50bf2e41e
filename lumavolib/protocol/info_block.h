// The 200-byte module information block, rebuilt from each SNFV reply; the library
// hands out its first 150 bytes.
#pragma once

#include <cstdint>

namespace lumavo {

constexpr int kInfoBytesHandedOut = 150;

// What the calibration record contributes to the block.
struct InfoBlockSource {
    const char *modelName; // up to 20 characters
    int modelType;
    float powerRefStart; // pm
    float powerRefStop;  // pm
    float fclkStart;     // nm
    float fclkStop;      // nm
};

// identity: the reply's identity bytes (80 normally). block: 200 bytes, rewritten whole.
void BuildInfoBlock(const uint8_t *identity, int identityLength, const InfoBlockSource &source,
                    uint8_t *block);

} // namespace lumavo
