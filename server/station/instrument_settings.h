// The station's settings as SCPI sets them, their limits and defaults, and the measurement
// request they make. Shared by every client: one station, one set of settings.
#pragma once

#include "measurement/measurement_request.h"
#include "scpi/parameter_values.h"

#include <array>
#include <vector>

namespace kmrd {

struct InstrumentSettings {
    int startNm = 1530;
    int stopNm = 1565;
    int speedNmPerS = 100;
    int points = 2001;
    int averages = 1;
    int channel = 1;
    station::MeasurementMode mode = station::MeasurementMode::Device;
    station::AnalysisDirection direction = station::AnalysisDirection::Transmission;
    double levelDb = 3.0;
    bool removeReference = false;
};

// Limits and defaults (MINimum, MAXimum, DEFault) of each numeric setting.
namespace limits {
inline const scpi::NumberSpec kWavelength{scpi::Unit::Wavelength, 1000, 1700, 1530, true};
inline const scpi::NumberSpec kStop{scpi::Unit::Wavelength, 1000, 1700, 1565, true};
inline const scpi::NumberSpec kSpeed{scpi::Unit::Speed, 1, 200, 100, true};
inline const scpi::NumberSpec kPoints{scpi::Unit::None, 1, station::kMaxPoints, 2001, true};
inline const scpi::NumberSpec kAverages{scpi::Unit::None, 1, station::kMaxAverages, 1, true};
inline const scpi::NumberSpec kChannel{scpi::Unit::None, 1, 2, 1, true};
inline const scpi::NumberSpec kLevel{scpi::Unit::Level, -60, 60, 3, false};
inline const scpi::NumberSpec kLaserWavelength{scpi::Unit::Wavelength, 1000, 1700, 1550, false};
} // namespace limits

// Backgrounds kept per detector channel (index channel - 1), as measured.
using Backgrounds = std::array<std::vector<float>, 2>;

// The request for the next measurement: a background is taken when asked, removed when
// the reference is on (the channel's own background).
station::MeasurementRequest BuildRequest(const InstrumentSettings &settings, bool takeReference,
                                         const Backgrounds &backgrounds);

} // namespace kmrd
