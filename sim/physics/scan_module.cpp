/*
 * Answers the module's measuring commands. sweep synthesises a whole sweep's samples into last_
 * and answers with the first block. block serves later slices of those samples, and log answers
 * with repeated readings of one detector at the laser's current wavelength. A sweep has to come
 * before any block request, and the block request count starts again at each sweep. When paced is
 * set, replies carry a delay equal to the time the real module would spend.
 */
#include "physics/scan_module.h"

#include "module/base_commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kmrsim {

namespace {

// The most samples any one block reply carries, whatever the request asks for.
constexpr int kMaxBlockSamples = 5000;
// A logging reply carries at most this many values (the largest frame holds 10,009 words).
constexpr int kMaxLogValues = 10000;
// The module logs at this rate (values per second) when paced.
constexpr double kLogRate = 10000.0;
// Extra light on a detector for the saturation faults.
constexpr double kSaturatingExtraDb = 15.0;

const char *const kBlockWords[4] = {"SIGN", "REFC", "RULE", "TIAS"};

std::chrono::microseconds secondsToMicros(double s) {
    return std::chrono::microseconds(static_cast<long long>(std::llround(s * 1e6)));
}

} // namespace

ScanModule::ScanModule(SimWorld &world, const CalibrationContent &content, ScanOptions options)
    : world_(world), options_(std::move(options)),
      physics_(content, options_.wrongClockSpacing ? 1.35 : 1.0),
      device_(DeviceModel::fromName(options_.device)), rng_(options_.seed) {}

DeviceModel ScanModule::device() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_;
}

void ScanModule::setDevice(DeviceModel device) {
    std::lock_guard<std::mutex> lock(mutex_);
    device_ = std::move(device);
}

SweepPlan ScanModule::currentSweep() const {
    SweepPlan p;
    // A simulated laser, when there is one, decides the sweep; otherwise the options do.
    if (world_.laserSimulated.load()) {
        p.startNm = world_.laser.sweepStartNm.load();
        p.stopNm = world_.laser.sweepStopNm.load();
        p.speedNmPerS = world_.laser.sweepSpeedNmPerS.load();
    } else {
        p.startNm = options_.sweepStartNm;
        p.stopNm = options_.sweepStopNm;
        p.speedNmPerS = options_.sweepSpeedNmPerS;
    }
    return p;
}

LaserSpectrum ScanModule::laser() const {
    LaserSpectrum l;
    l.peakDbm = options_.laserPeakDbm;
    return l;
}

double ScanModule::readingTenths() const {
    // fromOptions only stores -32768..32767, so a value below that range means no reading was
    // given, and the calibration's operating reading is used.
    return options_.readingTenths < -32768 ? physics_.content().operatingReading
                                           : options_.readingTenths;
}

std::vector<Reply> ScanModule::sweep(const wire::Frame &cmd) {
    const uint16_t w0 = cmd.wordAt(0);
    // Word 0 packs the first block's kind in bits 8..11 and the averaging count in the low byte,
    // with 0 read as 1. For example, 0x0203 asks for kind 2 (RULE) averaged 3 times.
    const int firstKind = (w0 >> 8) & 0x0F;
    const int average = std::max(w0 & 0xFF, 1);
    const int count = cmd.wordAt(1);
    const int firstBlock = cmd.wordAt(2);
    // The rate spans words 3 (high) and 4 (low): 0x0001 and 0x86A0 give 100000 samples per second.
    const uint32_t rate = static_cast<uint32_t>(cmd.wordAt(3)) << 16 | cmd.wordAt(4);
    if (cmd.wordCount() < 5 || firstKind > 3 || count == 0 || rate == 0)
        return {Reply::status("TLSS", kStatusBadParameters)};

    // The sweep's samples are worked out while the module "sweeps": that time counts.
    const auto began = std::chrono::steady_clock::now();
    // 5000 samples at 100000 per second take 0.05 s; averaged 3 times, a paced module stays busy
    // for 150 ms.
    const double sweepSeconds = static_cast<double>(count) / rate;
    const auto busy =
        options_.paced ? secondsToMicros(sweepSeconds * average) : std::chrono::microseconds(0);
    // No light, or a laser that is not sweeping: the trigger never comes.
    if (!moduleSeesLight(world_) ||
        (world_.laserSimulated.load() && !world_.laser.sweeping.load())) {
        // A trigger timeout arrives only after the time the sweep would have taken.
        Reply trig = Reply::status("TRIG", kTrigTriggerTimeout);
        trig.delay = busy;
        return {trig};
    }

    SweepRequest req{count, static_cast<double>(rate), average};
    SweepConditions cond;
    cond.sweep = currentSweep();
    cond.laser = laser();
    cond.readingTenths = readingTenths();
    cond.noise = options_.noise;
    for (int c = 0; c < 3; ++c)
        cond.extraInputDb[c] = options_.saturate[c] ? kSaturatingExtraDb : 0.0;
    if (options_.missedFringe)
        cond.missedFringeNearNm = 0.5 * (cond.sweep.startNm + cond.sweep.stopNm);

    // From here the device, the random generator and last_ are used together, so all of them stay
    // under the one lock.
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = synthesiseSweep(physics_, device_, req, cond, rng_);
    blockRequestsSinceSweep_ = 0;
    Reply first = blockReply(firstKind, 0, std::min(firstBlock, kMaxBlockSamples));
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - began);
    // Only the part of the busy time not already spent synthesising is added; if synthesis took
    // longer, there is no delay.
    first.delay = std::max(busy - spent, std::chrono::microseconds(0));
    return {first};
}

Reply ScanModule::blockReply(int code, int offset, int count) const {
    // Expects last_ to be set and code to be 0..3. Offset and count are clamped to the samples, so
    // with 8000 samples, offset 7000 and count 5000 give 1000 samples.
    const std::vector<uint16_t> &samples = last_->byCode[code];
    const int total = static_cast<int>(samples.size());
    const int from = std::clamp(offset, 0, total);
    const int n = std::clamp(count, 0, std::min(total - from, kMaxBlockSamples));
    std::vector<uint16_t> words;
    words.reserve(static_cast<size_t>(n) + 3);
    words.push_back(0);
    // Reply layout: a zero word, the operating-point reading, the sample count, then the samples.
    // A negative reading travels as its 16-bit two's complement.
    words.push_back(static_cast<uint16_t>(last_->readingTenths));
    words.push_back(static_cast<uint16_t>(n));
    words.insert(words.end(), samples.begin() + from, samples.begin() + from + n);
    return Reply::words(kBlockWords[code], words);
}

std::vector<Reply> ScanModule::block(const wire::Frame &cmd) {
    int code = 0;
    // code ends as the index of the matching block word, or 4 for any other word.
    while (code < 4 && cmd.word != kBlockWords[code])
        ++code;
    std::lock_guard<std::mutex> lock(mutex_);
    if (code == 4 || !last_ || cmd.wordCount() < 2)
        return {Reply::status(cmd.word, kStatusNoSweep)};
    ++blockRequestsSinceSweep_;
    // A fault hits only the request whose count since the last sweep equals blockFaultAt; a silent
    // fault returns no reply at all.
    if (options_.blockSilent && blockRequestsSinceSweep_ == options_.blockFaultAt)
        return {};
    Reply r = blockReply(code, cmd.wordAt(0), cmd.wordAt(1));
    if (options_.blockBadChecksum && blockRequestsSinceSweep_ == options_.blockFaultAt)
        r.corruptChecksum = true;
    return {r};
}

std::vector<Reply> ScanModule::log(const wire::Frame &cmd) {
    // A request for more than 10000 points gets 10000.
    const int points = std::min<int>(cmd.wordAt(1), kMaxLogValues);
    const int channel = cmd.wordAt(2) & 0xFF;
    // Only channel 0 (CH-1) and channel 3 (CH-2) can be logged.
    if (cmd.wordCount() < 3 || (channel != 0 && channel != 3))
        return {Reply::status("DLOG", kStatusBadParameters)};

    const double nm =
        world_.laserSimulated.load() ? world_.laser.wavelengthNm.load() : options_.powerMeterNm;
    const bool ch2 = (channel == 3);
    const DetectorChannel det = ch2 ? DetectorChannel::Ch2 : DetectorChannel::Ch1;
    const CalibrationContent &c = physics_.content();
    // The logging path reads high by the calibration's power offset.
    const double offsetDb = (ch2 ? c.powerOffsetB : c.powerOffsetA) / 256.0;
    // With no light, the detector sees -75 dBm.
    double dBm = -75.0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (moduleSeesLight(world_))
        dBm = detectorInputDbm(physics_, device_, laser(), det, nm) +
              (options_.saturate[ch2 ? 1 : 0] ? kSaturatingExtraDb : 0.0);
    const DetectorModel &d = physics_.detector(det);
    const double raw = d.rawForLevel(d.levelAt(dBm + offsetDb, readingTenths()));

    std::vector<uint16_t> words{0, static_cast<uint16_t>(points)};
    std::normal_distribution<double> gauss(0.0, 1.0);
    // Each value gets its own noise draw on the raw word before it is quantised and decoded, as a
    // swept sample would.
    for (int i = 0; i < points; ++i) {
        // A logged value is a reading in the decoded units, taken like any sample.
        const double noise = options_.noise ? d.rawNoise(raw) * gauss(rng_) : 0.0;
        const long level = std::lround(d.decode(d.quantise(raw + noise)));
        words.push_back(static_cast<uint16_t>(std::clamp(level, 0L, 65535L)));
    }
    Reply r = Reply::words("DLOG", words);
    if (options_.paced)
        r.delay = secondsToMicros(points / kLogRate);
    return {r};
}

} // namespace kmrsim
