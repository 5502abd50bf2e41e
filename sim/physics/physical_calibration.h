// The calibration a simulated module carries, worked out from its physics: level tables that
// are the detectors' responses at two operating-point readings, a clock description that
// says where the clock fringes really are, and correction curves that are the reference
// detector's (and CH-2's) spectral difference from CH-1. Decoding through these tables gives
// back the true power.
#pragma once

#include "calibration/calibration_content.h"

namespace kmrsim {

// Model types 0..5, clock kinds 0..2 (other values keep the model's tables and no clock).
CalibrationContent physicalCalibrationContent(int modelType, int clockKind);

} // namespace kmrsim
