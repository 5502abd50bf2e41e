/*
 * Turns the command-line options into a ScanOptions, checking each one and throwing
 * std::invalid_argument on the first bad value. The message names the option and, for an unknown
 * choice, the text that was given. Options that are not given keep the struct's defaults.
 * Repeatable options are read with getAll: saturate and clock-fault set flags that add up, while
 * the block and log faults keep only the last one given. helpText returns the usage text for these
 * options.
 */
#include "physics/scan_options.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace kmrsim {

ScanOptions ScanOptions::fromOptions(const SimOptions &opts) {
    ScanOptions s;
    s.device = opts.get("device", s.device);
    s.truthOut = opts.get("truth-out", "");
    const std::string noise = opts.get("noise", "on");
    if (noise != "on" && noise != "off")
        throw std::invalid_argument("--noise takes on or off, not '" + noise + "'");
    // Only the exact words "on" and "off" are accepted.
    s.noise = (noise == "on");
    const long seed = opts.getInt("seed", 1);
    // Checked while still signed: a negative seed would otherwise wrap to a huge unsigned value.
    if (seed < 0)
        throw std::invalid_argument("--seed needs 0 or more");
    s.seed = static_cast<unsigned long>(seed);
    s.sweepStartNm = opts.getDouble("sweep-start", s.sweepStartNm);
    s.sweepStopNm = opts.getDouble("sweep-stop", s.sweepStopNm);
    s.sweepSpeedNmPerS = opts.getDouble("sweep-speed", s.sweepSpeedNmPerS);
    // Written as negated comparisons so that a NaN fails too. A start above the stop is allowed,
    // and the sweep then runs downward.
    if (!(s.sweepSpeedNmPerS > 0.0) || !(s.sweepStartNm > 0.0) || !(s.sweepStopNm > 0.0))
        throw std::invalid_argument(
            "--sweep-start, --sweep-stop and --sweep-speed must be positive");
    s.powerMeterNm = opts.getDouble("power-meter-wl", s.powerMeterNm);
    if (!(s.powerMeterNm > 0.0))
        throw std::invalid_argument("--power-meter-wl must be positive");
    s.laserPeakDbm = opts.getDouble("laser-power", s.laserPeakDbm);
    // Without --reading, readingTenths keeps its default.
    if (opts.has("reading")) {
        const long r = opts.getInt("reading", 0);
        if (r < -32768 || r > 32767)
            throw std::invalid_argument("--reading is a signed 16-bit number of tenths");
        s.readingTenths = static_cast<int>(r);
    }
    // A presence flag: --paced takes no value.
    s.paced = opts.has("paced");

    for (const std::string &which : opts.getAll("saturate")) {
        if (which == "ch1")
            s.saturate[0] = true;
        else if (which == "ch2")
            s.saturate[1] = true;
        else if (which == "ch3")
            s.saturate[2] = true;
        else
            throw std::invalid_argument("--saturate takes ch1, ch2 or ch3, not '" + which + "'");
    }
    for (const std::string &f : opts.getAll("clock-fault")) {
        if (f == "missed-fringe")
            s.missedFringe = true;
        else if (f == "wrong-spacing")
            s.wrongClockSpacing = true;
        else
            throw std::invalid_argument(
                "--clock-fault takes missed-fringe or wrong-spacing, not '" + f + "'");
    }
    using BF = BlockFault;
    // Looked up by exact name; the same text names each fault in the help.
    static const std::pair<const char *, BF> kBlockFaults[] = {
        {"silent", BF::Silent},       {"bad-checksum", BF::BadChecksum},
        {"duplicate", BF::Duplicate}, {"ckin", BF::Ckin},
        {"unknown", BF::Unknown},     {"other-channel", BF::OtherChannel},
        {"empty", BF::Empty},
    };
    for (const std::string &f : opts.getAll("block-fault")) {
        auto it = std::find_if(std::begin(kBlockFaults), std::end(kBlockFaults),
                               [&f](const auto &entry) { return f == entry.first; });
        if (it == std::end(kBlockFaults))
            throw std::invalid_argument("--block-fault takes silent, bad-checksum, duplicate, "
                                        "ckin, unknown, other-channel or empty, not '" +
                                        f + "'");
        // Given more than once, the last block fault wins, and the same holds for --log-fault
        // below.
        s.blockFault = it->second;
    }
    const long at = opts.getInt("block-fault-at", s.blockFaultAt);
    // The module's request count is raised before it is compared, so the first block request after
    // a sweep is number 1.
    if (at < 1)
        throw std::invalid_argument("--block-fault-at counts from 1");
    s.blockFaultAt = static_cast<int>(at);
    const long count = opts.getInt("block-fault-count", s.blockFaultCount);
    if (count < 0)
        throw std::invalid_argument("--block-fault-count needs 0 (every request) or more");
    s.blockFaultCount = static_cast<int>(count);
    for (const std::string &f : opts.getAll("log-fault")) {
        if (f == "empty")
            s.logFault = LogFault::Empty;
        else if (f == "foreign-pages")
            s.logFault = LogFault::ForeignPages;
        else if (f == "bad-page7")
            s.logFault = LogFault::BadPage7;
        else
            throw std::invalid_argument(
                "--log-fault takes empty, foreign-pages or bad-page7, not '" + f + "'");
    }
    return s;
}

const char *ScanOptions::helpText() {
    return R"(Physics and scans:
  --device thru|dwdm|notch|demux
                             device under test (default thru)
  --truth-out PATH           its ground truth as JSON (default DIR/kmrsim-truth.json)
  --noise on|off             detector and clock noise (default on)
  --seed N                   noise seed (default 1)
  --sweep-start NM --sweep-stop NM --sweep-speed NM/S
                             the laser's sweep when no laser is simulated (1520, 1570, 100)
  --power-meter-wl NM        the laser's wavelength when no laser is simulated (1550)
  --laser-power DBM          the laser's peak power (5.0)
  --reading TENTHS           operating-point reading sent with the blocks (default: the
                             calibration's own, 20)
  --saturate ch1|ch2|ch3     (repeatable) 15 dB too much light on that detector
  --clock-fault missed-fringe   the clock fringe nearest the middle of the sweep is missing
  --clock-fault wrong-spacing   the clock's fringes lie 1.35 times as far apart as calibrated
  --block-fault silent|bad-checksum|duplicate|ckin|unknown|other-channel|empty
                             the n-th block request after each sweep (--block-fault-at N,
                             default 2) goes unanswered, is answered with a checksum one too
                             high, twice, with a "CKIN" reply, with an unknown word "XQRY",
                             with the block of another channel (SIGN for REFC and back, TIAS
                             for RULE and back) or with a block of 0 samples
  --block-fault-count N      the block fault hits N requests from the n-th on (default 1;
                             0: every one)
  --log-fault empty|foreign-pages|bad-page7
                             "DLOG" is answered with 0 values; or 100 ms after its reply
                             come, unasked, the eight "CTAB" pages of another model's table
                             (model type XOR 1), or one page 7 whose table fails its CRC)";
}

} // namespace kmrsim
