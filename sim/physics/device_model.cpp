/*
 * Models the device under test as a transmission curve in dB over wavelength, in one of four
 * kinds. It works out the ground truth from the shape's parameters and writes that truth, with
 * optional laser power samples, as a JSON file. Pass bands are super-Gaussians in frequency: dwdm
 * takes the best of eight bands, and demux adds flat crosstalk counted by grid channel. The notch
 * is a Gaussian dip in wavelength.
 */
#include "physics/device_model.h"

#include "physics/production_truth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace kmrsim {

namespace {

// Pass-band shape: a super-Gaussian in dB (flat top, steep skirts) reaching 3 dB below the
// top at half the width, held at a floor far below.
constexpr double kFloorDb = 42.0;
constexpr double kDemuxGridTHz = 193.1;
constexpr double kDemuxSpacingTHz = 0.1;

double bandDb(const PassBand &b, double nm) {
    // Works in frequency, so centres and widths are in GHz; e.g. 1550 nm gives about 193414.5 GHz.
    const double fGHz = kLightNmTHz / nm * 1000.0;
    const double u = std::fabs(fGHz - b.centreTHz * 1000.0) / (b.widthGHz * 0.5);
    // At u = 1 the drop is exactly 3 dB for any order. The drop is capped at kFloorDb, so far from
    // the band the result is -lossDb - 42.
    return -b.lossDb - std::min(3.0 * std::pow(u, b.order), kFloorDb);
}

std::string number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

DeviceModel DeviceModel::fromName(const std::string &name) {
    DeviceModel d;
    d.name_ = name;
    if (name == "thru") {
        d.kind_ = Kind::Thru;
    } else if (name == "dwdm") {
        d.kind_ = Kind::Dwdm;
        // Eight channels on the 100 GHz grid around 1553 nm, each a little different.
        const double width[] = {60.0, 62.0, 64.0, 58.0, 63.0, 61.0, 65.0, 59.0};
        const double loss[] = {1.2, 1.5, 1.1, 1.8, 1.4, 1.6, 1.3, 1.9};
        for (int i = 0; i < 8; ++i)
            d.bands_.push_back({192.6 + 0.1 * i, width[i], loss[i]});
    } else if (name == "notch") {
        d.kind_ = Kind::Notch;
    } else if (name == "demux") {
        d.kind_ = Kind::Demux;
        // Its pass band 1 GHz above its grid channel (8 pm short of it), a rounder top.
        d.bands_.push_back({kDemuxGridTHz + 0.001, 64.0, 1.6, 4.0});
    } else {
        throw std::invalid_argument("--device must be thru, dwdm, notch or demux, not '" + name +
                                    "'");
    }
    return d;
}

double DeviceModel::transmissionDb(double nm) const {
    switch (kind_) {
    case Kind::Thru:
        return 0.0;
    case Kind::Dwdm: {
        double best = -1000.0;
        for (const PassBand &b : bands_)
            best = std::max(best, bandDb(b, nm));
        return best;
    }
    case Kind::Demux: {
        const PassBand &b = bands_.front();
        const double fTHz = kLightNmTHz / nm;
        // Counts whole grid channels away from 193.1 THz; e.g. 193.24 THz rounds to 1 and 193.26
        // THz to 2.
        const long away = std::labs(std::lround((fTHz - kDemuxGridTHz) / kDemuxSpacingTHz));
        // On the port's own channel only the pass band counts. Elsewhere the flat crosstalk level
        // is taken wherever it lies above the band's skirt.
        const double crosstalk = away == 0   ? -1000.0
                                 : away == 1 ? -b.lossDb - adjacentCrosstalkDb_
                                             : -b.lossDb - farCrosstalkDb_;
        return std::max(bandDb(b, nm), crosstalk);
    }
    case Kind::Notch: {
        // exp(-ln(D/3) * u^2) * D is exactly 3 dB at u = 1 (half the width from the centre).
        const double u = (nm - notchCentreNm_) / (notchWidthNm_ * 0.5);
        // At the centre the level is notchBaseDb_ - notchDepthDb_, which is -20.6 dB with the
        // defaults.
        return notchBaseDb_ - notchDepthDb_ * std::exp(-std::log(notchDepthDb_ / 3.0) * u * u);
    }
    }
    return 0.0;
}

std::vector<ChannelTruth> DeviceModel::truth() const {
    std::vector<ChannelTruth> out;
    if (kind_ == Kind::Dwdm || kind_ == Kind::Demux) {
        for (const PassBand &b : bands_) {
            ChannelTruth t{};
            // The edges lie half the width either side in frequency. Because wavelength is inverse
            // to frequency, the higher frequency gives the left edge, and centreNm is the midpoint
            // of the edges, not the band's centre frequency.
            t.leftNm = kLightNmTHz / (b.centreTHz + b.widthGHz * 0.0005);
            t.rightNm = kLightNmTHz / (b.centreTHz - b.widthGHz * 0.0005);
            t.centreNm = 0.5 * (t.leftNm + t.rightNm);
            t.centreTHz = kLightNmTHz / t.centreNm;
            t.bandwidthNm = t.rightNm - t.leftNm;
            t.levelDb = -b.lossDb;
            t.extremeDb = -b.lossDb;
            out.push_back(t);
        }
    } else if (kind_ == Kind::Notch) {
        ChannelTruth t{};
        t.leftNm = notchCentreNm_ - notchWidthNm_ * 0.5;
        t.rightNm = notchCentreNm_ + notchWidthNm_ * 0.5;
        t.centreNm = notchCentreNm_;
        t.centreTHz = kLightNmTHz / notchCentreNm_;
        t.bandwidthNm = notchWidthNm_;
        t.levelDb = notchBaseDb_;
        t.extremeDb = notchBaseDb_ - notchDepthDb_;
        out.push_back(t);
    }
    return out;
}

double DeviceModel::isolationDb() const {
    if (kind_ != Kind::Dwdm)
        return 0.0;
    // worstTop starts at 0, so the result uses the largest top loss.
    double worstTop = 0.0;
    for (const PassBand &b : bands_)
        worstTop = std::max(worstTop, b.lossDb);
    // Halfway between neighbours the skirts of both bands lie on the floor or below.
    double worstMid = -1000.0;
    // Each midpoint goes through the full curve, so every band's skirt counts there; worstMid
    // keeps the highest.
    for (size_t i = 0; i + 1 < bands_.size(); ++i) {
        const double midTHz = 0.5 * (bands_[i].centreTHz + bands_[i + 1].centreTHz);
        worstMid = std::max(worstMid, transmissionDb(kLightNmTHz / midTHz));
    }
    // e.g. a worst top loss of 1.9 dB and a worst midpoint of -41 dB give 39.1 dB.
    return -worstTop - worstMid;
}

std::string DeviceModel::truthJson(const LaserSpectrum *laser) const {
    std::string s = "{\n  \"device\": \"" + name_ + "\",\n";
    s += "  \"levelReference\": \"dB relative to a thru connection\",\n";
    // A thru device gets a flat 0 dB level and an empty channel list; only dwdm reports isolation.
    if (kind_ == Kind::Thru)
        s += "  \"levelDb\": 0.0,\n";
    if (kind_ == Kind::Dwdm)
        s += "  \"isolationDb\": " + number(isolationDb(), 3) + ",\n";
    s += "  \"channels\": [";
    const auto channels = truth();
    for (size_t i = 0; i < channels.size(); ++i) {
        const ChannelTruth &t = channels[i];
        s += (i ? ",\n" : "\n");
        s += "    {\"centreNm\": " + number(t.centreNm, 6) +
             ", \"centreTHz\": " + number(t.centreTHz, 6) + ", \"leftNm\": " + number(t.leftNm, 6) +
             ", \"rightNm\": " + number(t.rightNm, 6) +
             ", \"bandwidthNm\": " + number(t.bandwidthNm, 6) +
             ", \"levelDb\": " + number(t.levelDb, 4) +
             ", \"extremeDb\": " + number(t.extremeDb, 4) + "}";
    }
    // An empty list closes as [] on the same line.
    s += channels.empty() ? "]" : "\n  ]";
    s += productionTruthJson(*this);
    if (laser != nullptr) {
        s += ",\n  \"laser\": {\"peakDbm\": " + number(laser->peakDbm, 3) + ", \"powerDbmAtNm\": [";
        // Samples every whole nanometre from 1500 to 1630, 131 points.
        for (int nm = 1500; nm <= 1630; ++nm)
            s += (nm > 1500 ? ", [" : "[") + std::to_string(nm) + ", " +
                 number(laser->powerDbm(nm), 5) + "]";
        s += "]}";
    }
    return s + "\n}\n";
}

void writeTruthFile(const DeviceModel &device, const std::string &path,
                    const LaserSpectrum *laser) {
    // Written beside and renamed over, so a reader never sees half of a switched device.
    const std::string partial = path + ".partial";
    std::ofstream f(partial, std::ios::trunc);
    f << device.truthJson(laser);
    f.close();
    // The stream is checked after close, which also catches a failed open or write. On failure the
    // partial file is removed before throwing.
    if (!f || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        throw std::runtime_error("cannot write the device truth to " + path);
    }
}

} // namespace kmrsim
