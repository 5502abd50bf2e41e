// Pass or fail: every rule of a product's limits against every channel, the channel count,
// and the whole measurement. A figure that was not measured (NaN) fails its rule.
#pragma once

#include "product_limits.h"
#include "production_analysis.h"

#include <vector>

namespace station::production {

struct RuleVerdict {
    LimitRule rule;
    double value = 0.0;
    bool pass = false;
};

struct ChannelVerdict {
    int channel = 0; // 1-based, ascending in wavelength
    bool pass = true;
    std::vector<RuleVerdict> rules;
};

struct Verdict {
    bool pass = false;
    bool channelCountPass = true; // true when the limits name no count
    int channelCount = 0;
    std::vector<ChannelVerdict> channels;
};

Verdict Judge(const Limits &limits, const std::vector<ChannelFigures> &channels);

inline const char *PassText(bool pass) {
    return pass ? "PASS" : "FAIL";
}

} // namespace station::production
