/*
 * Judges measured channels against product limits, giving each channel one RuleVerdict per rule in
 * the limits' order. A channel passes only when all of its rules pass. The measurement passes only
 * with the channel count matched (when the limits name one), at least one channel, and every
 * channel passing.
 */
#include "verdicts.h"

#include <cmath>

namespace station::production {

Verdict Judge(const Limits &limits, const std::vector<ChannelFigures> &channels) {
    Verdict v;
    v.channelCount = static_cast<int>(channels.size());
    v.channelCountPass = !limits.channelCount || *limits.channelCount == v.channelCount;
    v.pass = v.channelCountPass && !channels.empty();
    for (size_t i = 0; i < channels.size(); ++i) {
        ChannelVerdict cv;
        cv.channel = static_cast<int>(i) + 1;
        for (const LimitRule &rule : limits.rules) {
            RuleVerdict rv;
            rv.rule = rule;
            rv.value = ValueOf(channels[i], rule.quantity, rule.levelDb);
            // A NaN figure fails its rule even when the rule sets neither bound.
            rv.pass = std::isfinite(rv.value) && (!rule.min || rv.value >= *rule.min) &&
                      (!rule.max || rv.value <= *rule.max);
            cv.pass = cv.pass && rv.pass;
            cv.rules.push_back(rv);
        }
        v.pass = v.pass && cv.pass;
        v.channels.push_back(std::move(cv));
    }
    return v;
}

} // namespace station::production
