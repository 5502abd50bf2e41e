// The tunable laser as the module's detectors see it: its output power against wavelength
// (a broad gain profile with a fine cavity ripple) and its sweep, which is not quite linear
// in time: a smooth deviation of a few tens of picometres that only the frequency clock
// reveals.
#pragma once

namespace kmrsim {

struct LaserSpectrum {
    double peakDbm = 5.0;
    double centreNm = 1565.0;
    double halfWidthNm = 65.0; // the profile has fallen by dropDb this far from the centre
    double dropDb = 3.0;
    double rippleDb = 0.08;
    double ripplePeriodNm = 2.7;

    double powerDbm(double nm) const;
    // An upper bound of powerDbm over any wavelength.
    double maxDbm() const { return peakDbm + rippleDb; }
};

struct SweepPlan {
    double startNm = 1520.0;
    double stopNm = 1570.0;
    double speedNmPerS = 100.0;

    // Wavelength t seconds after the sweep passed startNm (the module's trigger). The laser
    // runs on past stopNm at the same pace.
    double wavelengthAt(double seconds) const;
    // The deviation from a linear sweep after travelling travelNm (nm).
    static double nonLinearityNm(double travelNm);
};

} // namespace kmrsim
