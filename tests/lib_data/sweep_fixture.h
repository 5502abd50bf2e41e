// A data set fed with a whole synthetic scan: reference, clock and detector channels
// delivered block by block as the scan worker fetches them.
#pragma once

#include "data_fixture.h"
#include "synthetic_sweep.h"

#include "data/data_limits.h"

#include <functional>

namespace datatest {

class SweepTest : public DataTest {
protected:
    using Level = std::function<double(double nm)>;

    // Nominal range, sample axis, flat reference (unless given) and clock; then the
    // clock evaluation. Model type 0 codes every channel plainly.
    void ScanClock(const Sweep &sweep, const Clock &clock, Level reference = nullptr) {
        settings.StartWL = static_cast<int>(sweep.startNm);
        settings.StopWL = static_cast<int>(sweep.stopNm);
        settings.SampleCount = sweep.samples;
        data->BuildSampleAxis(sweep.samples, static_cast<float>(settings.StartWL),
                              static_cast<float>(settings.StopWL));
        if (!reference)
            reference = [](double) { return 10000.0; };
        ASSERT_EQ(DeliverChannel(lumavo::kDataRef, Render(sweep, reference)), 1);
        ASSERT_EQ(DeliverChannel(lumavo::kDataClock,
                                 Render(sweep, [&clock](double nm) { return clock.Level(nm); })),
                  1);
        data->EvaluateClock();
    }

    void DeliverDetector(int channel, const Sweep &sweep, const Level &level) {
        ASSERT_EQ(DeliverChannel(channel, Render(sweep, level)), 1);
    }

    // The 50 GHz grid (clock kind 0) over any sweep of the C and L bands.
    static Clock GridClock(double offsetGhz = 0.0) {
        return Clock{GridLines(186000.0, 50.0, 200000.0, offsetGhz)};
    }
};

} // namespace datatest
