// Measurements through the session against kmrsim: a dwdm device with its thru background
// removed held against the simulator's truth, every part of the result, and a cancel in
// the middle of a sweep.
#include "session_fixture.h"

#include "band_truth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace kmrtest {
namespace {

using namespace station;

// Device mode sweep at 100 nm/s, one average, channel 1, with transmission analysis at 3 dB.
MeasurementRequest deviceRequest(int startNm, int stopNm, int points) {
    MeasurementRequest r;
    r.mode = MeasurementMode::Device;
    r.startNm = startNm;
    r.stopNm = stopNm;
    r.speedNmPerS = 100;
    r.points = points;
    r.averages = 1;
    r.channel = 1;
    r.analysis.direction = AnalysisDirection::Transmission;
    r.analysis.levelDb = 3.0;
    return r;
}

TEST_F(SessionTest, DwdmWithTheThruBackgroundRemovedMatchesTheSimulatorsTruth) {
    // kmrsim serves one device per process: the background through thru, then the device.
    startStation({"--device", "thru"});
    // 20 nm on 20001 points: 1 pm between points.
    MeasurementRequest take = deviceRequest(1545, 1565, 20001);
    take.background = BackgroundHandling::TakeAsBackground;
    const MeasurementResult background = session->measure(take);
    ASSERT_TRUE(background.ok()) << background.statusText;
    EXPECT_FALSE(background.analysis.has_value()); // a background is not analysed
    ASSERT_EQ(background.background.size(), 20001u);
    // When a background is taken, the trace is both the level and the background.
    EXPECT_EQ(background.background, background.level);

    // startStation drops the session and simulator and starts a new simulator serving dwdm.
    startStation({"--device", "dwdm"});
    MeasurementRequest request = deviceRequest(1545, 1565, 20001);
    request.background = BackgroundHandling::Remove;
    // The background has exactly request.points samples, so it is not refused as too short.
    request.backgroundDb = background.level;
    std::vector<MeasurementProgress> progress;
    const MeasurementResult result =
        session->measure(request, [&](const MeasurementProgress &p) { progress.push_back(p); });
    ASSERT_TRUE(result.ok()) << result.statusText;

    EXPECT_EQ(result.statusText, "ok");
    EXPECT_EQ(result.libraryCode, 1);
    EXPECT_EQ(result.unit, LevelUnit::dB);
    EXPECT_EQ(result.background, background.level);
    ASSERT_EQ(result.wavelengthNm.size(), 20001u);
    ASSERT_EQ(result.level.size(), 20001u);
    EXPECT_NEAR(result.wavelengthNm.front(), 1545.0, 0.01);
    EXPECT_NEAR(result.wavelengthNm.back(), 1565.0, 0.01);
    EXPECT_EQ(result.libraryVersion, "10.03.0C");
    EXPECT_EQ(result.module.partNumber.substr(0, 3), "KMR");
    EXPECT_TRUE(result.module.valid);
    EXPECT_TRUE(result.laser.valid);
    EXPECT_EQ(result.laser.partNumber.substr(0, 3), "TLS");
    EXPECT_LT(result.laser.minNm, 1545.0);
    // Start and finish timestamps must not be out of order.
    EXPECT_LE(result.startedUtc, result.finishedUtc);
    // The session drove the laser's sweep over the request and stopped it afterwards.
    const QStringList words = laserWords();
    ASSERT_GE(words.size(), 2);
    // The last two laser frames are the sweep start and then the sweep stop.
    EXPECT_EQ(words[words.size() - 2], "SWST");
    EXPECT_EQ(words.back(), "SWSP");
    // Progress: sweeping first, done last, the fraction never falling.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.back().stage, MeasurementProgress::Stage::Done);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const MeasurementProgress &p) {
        return p.expectedSweepMs == 200.0; // 20 nm at 100 nm/s
    }));
    // With strict less, a fraction smaller than the one before it makes is_sorted false, so
    // repeated fractions pass and a falling one fails.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(),
                               [](const MeasurementProgress &a, const MeasurementProgress &b) {
                                   return a.fraction < b.fraction;
                               }));

    ASSERT_TRUE(result.analysis.has_value());
    const std::vector<BandTruth> truth = ReadBandTruth(sim->comDir() + "/kmrsim-truth.json");
    ASSERT_EQ(truth.size(), 8u);
    ASSERT_EQ(result.analysis->channels.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE("channel " + std::to_string(k + 1));
        const ChannelRow &row = result.analysis->channels[k];
        // The truth lists the bands by frequency; the rows by wavelength.
        const BandTruth &t = *std::min_element(
            truth.begin(), truth.end(), [&row](const BandTruth &a, const BandTruth &b) {
                return std::abs(a.centreNm - row.centreNm) < std::abs(b.centreNm - row.centreNm);
            });
        EXPECT_NEAR(row.centreNm, t.centreNm, 0.002);
        // The truth bandwidth is the distance between its two edges.
        EXPECT_NEAR(row.bandwidthNm, t.rightNm - t.leftNm, 0.003);
        EXPECT_NEAR(row.levelDb, t.levelDb, 0.05);
        // EXPECT_FLOAT_EQ allows four float ULPs between the reported frequency and the light
        // constant over the centre.
        EXPECT_FLOAT_EQ(row.centreTHz, 299792.458f / row.centreNm);
    }
}

TEST_F(SessionTest, RefusedAndUnconnectedRequestsSendNothing) {
    startStation({"--device", "thru"});
    const int before = laserWords().size();
    // Start above stop is refused before anything reaches the hardware.
    MeasurementRequest bad = deviceRequest(1565, 1545, 2001);
    const MeasurementResult refused = session->measure(bad);
    EXPECT_EQ(refused.status, MeasurementStatus::Refused);
    EXPECT_EQ(refused.refusal, RequestRefusal::StartNotBelowStop);
    EXPECT_EQ(refused.statusText,
              std::string("refused: ") + RequestRefusalText(RequestRefusal::StartNotBelowStop));
    EXPECT_TRUE(refused.level.empty());
    // The laser frame count is unchanged, so nothing was sent.
    EXPECT_EQ(laserWords().size(), before);

    // Once the module is released, a valid request reports NotConnected and still sends nothing.
    session->releaseModule();
    const MeasurementResult unconnected = session->measure(deviceRequest(1545, 1565, 2001));
    EXPECT_EQ(unconnected.status, MeasurementStatus::NotConnected);
    EXPECT_EQ(laserWords().size(), before);
}

TEST_F(SessionTest, CancelDuringASweepLeavesModuleAndLaserIdle) {
    // Paced and averaged: about 3.5 s of sweeping, stopped 0.5 s in.
    startStation({"--device", "dwdm", "--paced"});
    // 35 nm at 100 nm/s, three averages, on a paced simulator.
    MeasurementRequest request = deviceRequest(1530, 1565, 20001);
    request.averages = 3;
    QSignalSpy finished(session.get(), &StationSession::finished);
    QSignalSpy progressed(session.get(), &StationSession::progressed);
    ASSERT_TRUE(session->startMeasurement(request));
    EXPECT_TRUE(session->measuring());
    // A second start is refused while one runs, and the blocking measure returns Busy.
    EXPECT_FALSE(session->startMeasurement(request)); // one at a time
    EXPECT_EQ(session->measure(request).status, MeasurementStatus::Busy);
    // The wait must time out: the measurement is still running after 500 ms.
    ASSERT_FALSE(finished.wait(500));

    QElapsedTimer clock;
    clock.start();
    session->cancel();
    ASSERT_TRUE(finished.wait(2000));
    // The cancel must end the measurement within one second.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(session->measuring());
    // The result is the finished signal's first argument, carried as a QVariant.
    const auto result = finished.takeFirst().at(0).value<MeasurementResult>();
    EXPECT_EQ(result.status, MeasurementStatus::Cancelled) << result.statusText;
    EXPECT_TRUE(result.level.empty());
    EXPECT_FALSE(result.analysis.has_value());
    EXPECT_GT(progressed.size(), 0);
    // The laser's sweep was stopped after it was started, and nothing came after; the
    // module was asked nothing after its sweep command.
    const QStringList words = laserWords();
    ASSERT_GE(words.size(), 2);
    EXPECT_EQ(words[words.size() - 2], "SWST");
    EXPECT_EQ(words.back(), "SWSP");
    // The trace after the line holding the last "rx TLSS" must contain no module frame, that is a
    // line starting "rx " followed by four capitals.
    const QString afterSweep = traced.mid(traced.indexOf('\n', traced.lastIndexOf("rx TLSS")));
    EXPECT_FALSE(afterSweep.contains(
        QRegularExpression("^rx [A-Z]{4} ", QRegularExpression::MultilineOption)))
        << afterSweep.toStdString();

    // The next measurement waits out the stopped sweep and runs to the end.
    const MeasurementResult next = session->measure(deviceRequest(1545, 1565, 2001));
    // The next measurement must run to the end after the cancelled sweep.
    EXPECT_TRUE(next.ok()) << next.statusText;
    EXPECT_EQ(next.level.size(), 2001u);
}

TEST_F(SessionTest, LaserCommandsAndAPowerReading) {
    startStation({"--device", "thru"});
    const LaserIdentity laser = session->laserIdentity();
    ASSERT_TRUE(laser.valid);
    EXPECT_TRUE(session->setLaserWavelength(1550.5).ok);
    // A wavelength 10 nm past the laser's reported maximum is refused.
    EXPECT_FALSE(session->setLaserWavelength(laser.maxNm + 10.0).ok);
    EXPECT_TRUE(session->startLaserSweep(1540, 1560, 50).ok);
    EXPECT_TRUE(session->stopLaserSweep().ok);
    EXPECT_TRUE(session->laserOff().ok);
    EXPECT_TRUE(session->laserOn().ok);

    MeasurementRequest power;
    power.mode = MeasurementMode::PowerMeter;
    power.powerMeterWavelengthNm = 1550.0;
    const MeasurementResult reading = session->measure(power);
    ASSERT_TRUE(reading.ok()) << reading.statusText;
    ASSERT_TRUE(reading.powerDbm.has_value());
    EXPECT_TRUE(std::isfinite(*reading.powerDbm));
    EXPECT_TRUE(reading.level.empty());
    const QStringList words = laserWords();
    // A reading tunes the laser, so the last frame is GOWL with no sweep around it.
    EXPECT_EQ(words.back(), "GOWL"); // tuned first, no sweep around a reading
}

TEST_F(SessionTest, DiscoveryFindsModuleAndLaserOnlyWhileNothingIsHeld) {
    startStation({"--device", "thru"});
    std::vector<PortFinding> found;
    // Discovery fails while the session holds its own ports.
    EXPECT_FALSE(session->discoverPorts(found)); // its own lines are in use
    session->disconnectLaser();
    session->releaseModule();
    ASSERT_TRUE(session->discoverPorts(found));
    // Two finds, module first on port 6 and laser second on port 7.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].comNumber, kModulePort);
    EXPECT_EQ(found[0].device, PortDevice::Module);
    EXPECT_TRUE(found[0].fields.partNumber.startsWith("KMR"));
    EXPECT_EQ(found[1].comNumber, kLaserPort);
    EXPECT_EQ(found[1].device, PortDevice::Laser);
    EXPECT_TRUE(found[1].fields.hasStateAndRange);
}

} // namespace
} // namespace kmrtest
