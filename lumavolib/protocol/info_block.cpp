/*
 * Fills the 200-byte information block. The reply's identity bytes come first, then the
 * calibration record's model name, a detector count and four big-endian 32-bit range values at
 * bytes 94..109, each truncated from float.
 */
#include "protocol/info_block.h"

#include "base/model_profile.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace lumavo {

namespace {

constexpr int kBlockBytes = 200;
constexpr int kIdentityKept = 72;
constexpr int kModelNameAt = 72;
constexpr int kModelNameBytes = 20;

// Truncated toward zero (the products are single precision, as the module's tools
// compute them); out-of-range values saturate instead of being undefined.
int32_t TruncateToInt32(double value) {
    // NaN gives 0, -2.7 truncates to -2, and 3e9 saturates to the int32 maximum.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

void PutBigEndian32(uint8_t *at, int32_t value) {
    // Writes two's-complement bytes, most significant first, so -2 becomes FF FF FF FE.
    const auto u = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(u >> 24);
    at[1] = static_cast<uint8_t>(u >> 16);
    at[2] = static_cast<uint8_t>(u >> 8);
    at[3] = static_cast<uint8_t>(u);
}

} // namespace

void BuildInfoBlock(const uint8_t *identity, int identityLength, const InfoBlockSource &source,
                    uint8_t *block) {
    std::memset(block, 0, kBlockBytes);
    // The length is clamped to 0..80, so identity bytes 72..79 are copied and then cleared below.
    const int copied = identityLength < 0 ? 0 : (identityLength > 80 ? 80 : identityLength);
    if (copied > 0)
        std::memcpy(block, identity, static_cast<size_t>(copied));
    // Bytes 72..109 are the library's own; the identity's bytes there are overwritten.
    std::memset(block + kIdentityKept, 0, kBlockBytes - kIdentityKept);
    if (source.modelName != nullptr)
        std::memcpy(block + kModelNameAt, source.modelName,
                    strnlen(source.modelName, kModelNameBytes));
    block[92] = 0;
    // A profile with 2 detectors writes 2, and any other count writes 1.
    block[93] = ProfileOf(source.modelType).detectors == 2 ? 2 : 1;
    PutBigEndian32(block + 94, TruncateToInt32(source.powerRefStart));
    PutBigEndian32(block + 98, TruncateToInt32(source.powerRefStop));
    // The value is multiplied in single precision before truncation, so 1530.5f gives 1530500.
    PutBigEndian32(block + 102, TruncateToInt32(source.fclkStart * 1000.0f));
    PutBigEndian32(block + 106, TruncateToInt32(source.fclkStop * 1000.0f));
}

} // namespace lumavo
