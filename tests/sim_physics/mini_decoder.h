// A small, separate reading of the module's data for the physics tests: how a reader decodes
// raw words by model type and turns levels into dBm with the calibration's level tables.
// Written from the module's data description, not from the simulator's code, so that a
// simulator that disagrees with its own tables is caught.
#pragma once

#include "calibration/calibration_content.h"

#include <cstdint>
#include <vector>

namespace physicstest {

enum Channel { Sign, Tias, Ref };

// Decoded level of one raw word of a detector channel.
double decodeWord(const kmrsim::CalibrationContent &c, Channel ch, uint16_t raw);
// dBm for a decoded level at an operating-point reading (tenths).
double levelToDbm(const kmrsim::CalibrationContent &c, Channel ch, double level, int reading);
// Correction curve value (dB) at a wavelength, linear between points.
double correctionDb(const kmrsim::CalibrationContent &c, bool curveB, double nm);
// Where the clock's fringe peaks must lie (MHz) for the content's clock kind.
std::vector<double> expectedFringesMHz(const kmrsim::CalibrationContent &c, double loMHz,
                                       double hiMHz);
// Library saturation limit of a channel for the model.
double saturationLimit(int model, Channel ch);

// Fringe peaks of a clock trace (after adding refMax - ref), as fractional sample indices:
// local maxima above the trace's middle, refined by a parabola through three samples.
std::vector<double> fringePeaks(const std::vector<double> &clock);

} // namespace physicstest
