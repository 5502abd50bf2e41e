// The device under test between the module's output and its signal inputs, and its ground
// truth. The truth is worked out from the analytic shape (edges where it is exactly 3 dB
// below the top), never from sampled data, so a measurement can be held against it.
#pragma once

#include "physics/laser_model.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kmrsim {

// c in nm * THz.
inline constexpr double kLightNmTHz = 299792.458;

struct PassBand {
    double centreTHz;
    double widthGHz;    // full width 3 dB below the top
    double lossDb;      // at the top
    double order = 6.0; // of the super-Gaussian in dB: 6 flat top, 4 a rounder one
};

struct ChannelTruth {
    double centreNm;  // midpoint of the two -3 dB edges
    double centreTHz; // kLightNmTHz / centreNm
    double leftNm, rightNm;
    double bandwidthNm;
    double levelDb;   // top of the pass band, or the level beside a notch
    double extremeDb; // the bottom of a notch; equals levelDb for a pass band
};

class DeviceModel {
public:
    enum class Kind { Thru, Dwdm, Notch, Demux };

    // "thru", "dwdm", "notch" or "demux"; throws std::invalid_argument for anything else.
    static DeviceModel fromName(const std::string &name);

    Kind kind() const { return kind_; }
    const std::string &name() const { return name_; }
    double transmissionDb(double nm) const;
    std::vector<ChannelTruth> truth() const;
    // Worst isolation of a dwdm device (dB below the lowest top), else 0.
    double isolationDb() const;
    // The truth as JSON; with a laser, also its power at every whole nanometre of the band,
    // which an align-mode trace or a power-meter reading (times the device) is held against.
    std::string truthJson(const LaserSpectrum *laser = nullptr) const;

    const std::vector<PassBand> &bands() const { return bands_; }
    // Demux: how far below its top the port passes the neighbouring grid channels.
    double adjacentCrosstalkDb() const { return adjacentCrosstalkDb_; }
    double farCrosstalkDb() const { return farCrosstalkDb_; }

private:
    Kind kind_ = Kind::Thru;
    std::string name_ = "thru";
    std::vector<PassBand> bands_;
    // Notch: a Gaussian dip in dB on a flat reflection level.
    double notchCentreNm_ = 1550.3;
    double notchWidthNm_ = 0.2;
    double notchDepthDb_ = 20.0;
    double notchBaseDb_ = -0.6;
    // Demux: one port of a 100 GHz demultiplexer; its crosstalk is flat across each
    // neighbouring grid channel (the one beside it, and all further out).
    double adjacentCrosstalkDb_ = 35.0;
    double farCrosstalkDb_ = 40.0;
};

// Writes the truth JSON; throws std::runtime_error when the file cannot be written.
void writeTruthFile(const DeviceModel &device, const std::string &path,
                    const LaserSpectrum *laser = nullptr);

} // namespace kmrsim
