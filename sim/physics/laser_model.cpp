#include "physics/laser_model.h"

#include <cmath>

namespace kmrsim {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

double LaserSpectrum::powerDbm(double nm) const {
    const double u = (nm - centreNm) / halfWidthNm;
    return peakDbm - dropDb * u * u + rippleDb * std::sin(kTwoPi * (nm - 1500.0) / ripplePeriodNm);
}

double SweepPlan::nonLinearityNm(double travelNm) {
    // Two slow components, about 30 pm and 12 pm: gentle enough that the clock fringes,
    // 0.4 nm apart, follow them to well under a picometre.
    return 0.030 * std::sin(kTwoPi * travelNm / 37.0) +
           0.012 * (std::sin(kTwoPi * travelNm / 11.3 + 0.7) - std::sin(0.7));
}

double SweepPlan::wavelengthAt(double seconds) const {
    const double travel = std::fabs(speedNmPerS) * seconds;
    const double dir = (stopNm >= startNm) ? 1.0 : -1.0;
    return startNm + dir * (travel + nonLinearityNm(travel));
}

} // namespace kmrsim
