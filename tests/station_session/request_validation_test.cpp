// The checks a request passes before anything is sent.
#include "measurement/measurement_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace station {
namespace {

// Each case starts from a default request, makes one change and expects exactly one refusal;
// "defaults" shows the untouched request passes.
TEST(RequestValidation, RefusesEachFaultBeforeSending) {
    const struct {
        const char *name;
        // std::function, unlike a plain pointer, would also accept capturing lambdas.
        std::function<void(MeasurementRequest &)> change;
        RequestRefusal refusal;
    } cases[] = {
        {"defaults", [](MeasurementRequest &) {}, RequestRefusal::None},
        {"start = stop", [](MeasurementRequest &r) { r.stopNm = r.startNm; },
         RequestRefusal::StartNotBelowStop},
        {"start > stop", [](MeasurementRequest &r) { r.startNm = 1600; },
         RequestRefusal::StartNotBelowStop},
        {"start 0", [](MeasurementRequest &r) { r.startNm = 0; }, RequestRefusal::StartNotPositive},
        {"speed 0", [](MeasurementRequest &r) { r.speedNmPerS = 0; },
         RequestRefusal::SpeedNotPositive},
        {"points 0", [](MeasurementRequest &r) { r.points = 0; }, RequestRefusal::PointsOutOfRange},
        {"points 20002", [](MeasurementRequest &r) { r.points = 20002; },
         RequestRefusal::PointsOutOfRange},
        {"points 20001", [](MeasurementRequest &r) { r.points = 20001; }, RequestRefusal::None},
        {"averages 0", [](MeasurementRequest &r) { r.averages = 0; },
         RequestRefusal::AveragesOutOfRange},
        {"averages 256", [](MeasurementRequest &r) { r.averages = 256; },
         RequestRefusal::AveragesOutOfRange},
        {"channel 0", [](MeasurementRequest &r) { r.channel = 0; }, RequestRefusal::ChannelInvalid},
        {"channel 3", [](MeasurementRequest &r) { r.channel = 3; }, RequestRefusal::ChannelInvalid},
        {"remove without background",
         [](MeasurementRequest &r) { r.background = BackgroundHandling::Remove; },
         RequestRefusal::BackgroundMissing},
        {"remove a short background",
         [](MeasurementRequest &r) {
             r.background = BackgroundHandling::Remove;
             // One sample fewer than the point count.
             r.backgroundDb.assign(std::size_t(r.points - 1), 0.0f);
         },
         RequestRefusal::BackgroundTooShort},
        {"remove a whole background",
         [](MeasurementRequest &r) {
             r.background = BackgroundHandling::Remove;
             // Exactly one sample per point is accepted.
             r.backgroundDb.assign(std::size_t(r.points), 0.0f);
         },
         RequestRefusal::None},
        {"background in laser mode",
         [](MeasurementRequest &r) {
             r.mode = MeasurementMode::LaserSpectrum;
             // Taking a background is refused outside device mode.
             r.background = BackgroundHandling::TakeAsBackground;
         },
         RequestRefusal::BackgroundNotDeviceMode},
        {"level NaN",
         [](MeasurementRequest &r) {
             // A quiet NaN analysis level is refused as not finite.
             r.analysis.levelDb = std::numeric_limits<double>::quiet_NaN();
         },
         RequestRefusal::LevelNotFinite},
        // Outside device mode the points and averages are not used: not checked.
        {"laser mode ignores points",
         [](MeasurementRequest &r) {
             r.mode = MeasurementMode::LaserSpectrum;
             // Zero points pass in laser mode, because only device mode checks them.
             r.points = 0;
         },
         RequestRefusal::None},
        // The power meter sweeps nothing: start/stop/speed do not matter, the wavelength does.
        {"power meter without a sweep",
         [](MeasurementRequest &r) {
             r.mode = MeasurementMode::PowerMeter;
             // The chained assignment sets start, stop and speed all to zero.
             r.startNm = r.stopNm = r.speedNmPerS = 0;
         },
         RequestRefusal::None},
        {"power meter at 0 nm",
         [](MeasurementRequest &r) {
             r.mode = MeasurementMode::PowerMeter;
             // The power meter wavelength must be positive and finite: 0 here and infinity below
             // are both refused.
             r.powerMeterWavelengthNm = 0.0;
         },
         RequestRefusal::WavelengthInvalid},
        {"power meter at infinity",
         [](MeasurementRequest &r) {
             r.mode = MeasurementMode::PowerMeter;
             r.powerMeterWavelengthNm = INFINITY;
         },
         RequestRefusal::WavelengthInvalid},
    };
    // Collects the text of each refusal that was actually returned, None included.
    std::set<std::string> texts;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementRequest request;
        c.change(request);
        const RequestRefusal refusal = ValidateRequest(request);
        EXPECT_EQ(refusal, c.refusal);
        texts.insert(RequestRefusalText(refusal));
    }
    // Every refusal met here has its own text.
    std::set<RequestRefusal> refusals;
    for (const auto &c : cases)
        refusals.insert(c.refusal);
    // The number of distinct texts must equal the number of distinct expected refusals, so no two
    // refusals share a text.
    EXPECT_EQ(texts.size(), refusals.size());
}

} // namespace
} // namespace station
