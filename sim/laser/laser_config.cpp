/*
 * Reads the laser settings from SimOptions into a LaserConfig, starting from the struct's defaults
 * and checking each number against its range. helpText describes the same options.
 */
#include "laser/laser_config.h"

#include <stdexcept>

namespace kmrsim {

namespace {

// Both bounds are inclusive. The fallback passes the same check, and the message names the option
// with its -- prefix.
long inRange(const SimOptions &opts, const char *key, long fallback, long lo, long hi) {
    const long v = opts.getInt(key, fallback);
    if (v < lo || v > hi)
        throw std::invalid_argument(std::string("--") + key + " must lie in " + std::to_string(lo) +
                                    ".." + std::to_string(hi));
    return v;
}

uint32_t nmToPm(const SimOptions &opts, const char *key, uint32_t fallbackPm) {
    // The option is given in nm while the fallback is kept in pm, hence the division.
    const double nm = opts.getDouble(key, fallbackPm / 1000.0);
    // Written as a negated test so that NaN fails too; 4294967 nm times 1000 still fits in
    // uint32_t.
    if (!(nm >= 0 && nm <= 4294967.0))
        throw std::invalid_argument(std::string("--") + key + " must lie in 0..4294967 nm");
    // Rounds to the nearest picometre: 1550.1234 nm gives 1550123.4 + 0.5, truncated to 1550123.
    return static_cast<uint32_t>(nm * 1000.0 + 0.5);
}

} // namespace

LaserConfig LaserConfig::fromOptions(const SimOptions &opts) {
    LaserConfig c;
    c.partNumber = opts.get("laser-pn", c.partNumber);
    c.serialNumber = opts.get("laser-serial", c.serialNumber);
    c.mfgDate = opts.get("laser-mfg-date", c.mfgDate);
    c.firmware = opts.get("laser-fw", c.firmware);
    c.hardware = opts.get("laser-hw", c.hardware);
    c.minPm = nmToPm(opts, "laser-min-nm", c.minPm);
    c.maxPm = nmToPm(opts, "laser-max-nm", c.maxPm);
    // Compared after both values are rounded, so the range must be at least one picometre wide.
    if (c.minPm >= c.maxPm)
        throw std::invalid_argument("--laser-min-nm must lie below --laser-max-nm");
    // Each value is range-checked before its cast, so the narrowing to uint16_t cannot wrap.
    c.maxSpeedNmPerS = static_cast<uint16_t>(inRange(opts, "laser-max-speed", 200, 1, 65535));
    c.sweepSettingCode = static_cast<uint16_t>(inRange(opts, "sweep-setting", 0, 0, 65535));
    // At least one word and at most 42, the laser's full reply.
    c.infoWordCount = static_cast<uint16_t>(inRange(opts, "laser-info-words", 42, 1, 42));
    c.lateMs = static_cast<int>(inRange(opts, "laser-late-ms", 500, 0, 600000));
    c.splitMs = static_cast<int>(inRange(opts, "laser-split-ms", 150, 0, 600000));
    c.trace = opts.has("trace");
    // An unset option means no fault; any spelling other than the six accepted ones throws.
    const std::string fault = opts.get("laser-fault", "none");
    if (fault == "none")
        c.fault = LaserFault::None;
    else if (fault == "late")
        c.fault = LaserFault::Late;
    else if (fault == "partial")
        c.fault = LaserFault::Partial;
    else if (fault == "silent")
        c.fault = LaserFault::Silent;
    else if (fault == "split")
        c.fault = LaserFault::Split;
    else if (fault == "bad-checksum")
        c.fault = LaserFault::BadChecksum;
    else
        throw std::invalid_argument("--laser-fault must be late, partial, silent, split or "
                                    "bad-checksum, not '" +
                                    fault + "'");
    return c;
}

const char *LaserConfig::helpText() {
    return R"(Laser:
  --no-laser             no simulated laser (the module then always sees light)
  --laser-pn TEXT --laser-serial TEXT --laser-mfg-date MM/DD/YYYY --laser-fw TEXT
  --laser-hw TEXT        identity fields of the laser's "SNFV" reply
  --laser-min-nm X --laser-max-nm Y
                         the laser's range (default 1500..1630 nm)
  --laser-max-speed V    fastest sweep accepted, nm/s (default 200)
  --sweep-setting C      the code "RDSW" reports (default 0)
  --laser-info-words N   answer "SNFV" with N words instead of 42 (1..42)
  --laser-fault F        late (each reply after --laser-late-ms, default 500),
                         partial (header and part of the body, never the rest),
                         silent (no reply), split (header, --laser-split-ms pause,
                         default 150, the rest), bad-checksum (reply sum off by one)
)";
}

} // namespace kmrsim
