// The scan exports through the real liblumavo.so against kmrsim: checks and their texts,
// how jobs end, stop, and the single-channel, logging and power-meter jobs.
#include "scan_session.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace scantest {
namespace {

// Box texts are compared character for character with what the library shows, spelling included.
constexpr char kBadParameter[] = "Some parameter is not correct. Can't start Lumavo.";
constexpr char kSweepOutOfRange[] = "TLS Sweepping setting is out of range. Can't start Lumavo.";
constexpr char kChannelOutOfRange[] = "KMR Channel ID is out of range. Can't start Lumavo.";

// Parameters: (model, clock kind).
class FullScan : public ScanSession, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(FullScan, CompletesWithASpectrumOverTheSweep) {
    const auto [model, kind] = GetParam();
    const int handle =
        Connect({"--model", std::to_string(model), "--clock-kind", std::to_string(kind)});
    // Arguments: start 1520 nm, stop 1570 nm, speed 100, average 1, 10001 points, channel 0, last
    // flag 0.
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 10001, 0, 0), 1);
    ASSERT_EQ(WaitForScan(handle), 1);

    // Both buffers start as NaN, so any sample the library leaves unwritten fails the isfinite
    // check.
    std::vector<float> wl(10001, NAN), values(10001, NAN);
    ASSERT_EQ(Lumavo_Get_ScanData(handle, wl.data(), values.data(), 10001, 0), 1);
    // Wavelengths come back in pm, so 1520000 is 1520 nm, with a tolerance of 1 nm.
    EXPECT_NEAR(wl.front(), 1520000.0f, 1000.0f);
    EXPECT_NEAR(wl.back(), 1570000.0f, 1000.0f);
    for (size_t i = 0; i < wl.size(); ++i) {
        if (i > 0) {
            // The axis must rise strictly; a repeated or reversed wavelength fails at its index.
            ASSERT_GT(wl[i], wl[i - 1]) << i;
        }
        ASSERT_TRUE(std::isfinite(values[i])) << i;
        ASSERT_GT(values[i], -10.0f) << i;
        ASSERT_LT(values[i], 10.0f) << i;
    }
    // A scan that completes raises no message box.
    EXPECT_TRUE(Boxes().empty());
}

// 2 models × 3 clock kinds gives six cases, named for example Model0Kind2.
INSTANTIATE_TEST_SUITE_P(Scan, FullScan,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Range(0, 3)),
                         [](const auto &info) {
                             return "Model" + std::to_string(std::get<0>(info.param)) + "Kind" +
                                    std::to_string(std::get<1>(info.param));
                         });

// One start the library must refuse: the call made on the connected handle, its return code and
// its box text.
struct Refusal {
    const char *name;
    int (*call)(int handle);
    int expected;
    std::string text; // empty: no box
};

// Builds the calibration-range warning. For example, ("Start", "higher", 1500, 1495) yields
// "Cal.Power-Ref StartWL [1500 nm]\n is higher than TLS scan StartWL [1495 nm]." followed by the
// fixed advice. The cases pass 1500 and 1630 as the model-0 module's calibrated edges.
std::string PowerRefWarning(const char *edge, const char *comparison, int calibrated,
                            int requested) {
    return std::string("Cal.Power-Ref ") + edge + "WL [" + std::to_string(calibrated) +
           " nm]\n is " + comparison + " than TLS scan " + edge + "WL [" +
           std::to_string(requested) +
           " nm].\n\nIt can cause larger measurement error.\nPlease set correct TLS scan WL range.";
}

// Every refusal in the table is checked against one connected model-0 handle, in table order. The
// -2 cases are bad parameters, the -3 cases are range or sweep-time checks, the -22 cases are
// channel checks and -1 is a handle nobody opened.
TEST_F(ScanSession, StartsAreRefusedWithTheirCodesAndTexts) {
    const Refusal refusals[] = {
        {"data length 20002",
         [](int h) { return Lumavo_Start_Scan(h, 1520, 1570, 100, 1, 20002, 0, 0); }, -2,
         kBadParameter},
        {"data length 0", [](int h) { return Lumavo_Start_Scan(h, 1520, 1570, 100, 1, 0, 0, 0); },
         -2, kBadParameter},
        {"average 256",
         [](int h) { return Lumavo_Start_Scan(h, 1520, 1570, 100, 256, 1001, 0, 0); }, -2,
         kBadParameter},
        {"average 0", [](int h) { return Lumavo_Start_Scan(h, 1520, 1570, 100, 0, 1001, 0, 0); },
         -2, kBadParameter},
        {"start equals stop",
         [](int h) { return Lumavo_Start_Scan(h, 1550, 1550, 100, 1, 1001, 0, 0); }, -2,
         kBadParameter},
        {"speed 0", [](int h) { return Lumavo_Start_Scan(h, 1520, 1570, 0, 1, 1001, 0, 0); }, -2,
         kBadParameter},
        {"below the calibration",
         [](int h) { return Lumavo_Start_Scan(h, 1495, 1570, 100, 1, 1001, 0, 0); }, -3,
         PowerRefWarning("Start", "higher", 1500, 1495)},
        {"above the calibration",
         [](int h) { return Lumavo_Start_Scan(h, 1520, 1640, 100, 1, 1001, 0, 0); }, -3,
         PowerRefWarning("Stop", "lower", 1630, 1640)},
        {"25 s sweep", [](int h) { return Lumavo_Start_Scan(h, 1500, 1625, 5, 1, 1001, 0, 0); }, -3,
         kSweepOutOfRange},
        {"CH-2 on a KMR-100",
         [](int h) { return Lumavo_Start_Scan(h, 1520, 1570, 100, 1, 1001, 1, 0); }, -22,
         kChannelOutOfRange},
        {"negative channel",
         [](int h) { return Lumavo_Start_Scan(h, 1520, 1570, 100, 1, 1001, -1, 0); }, -22,
         kChannelOutOfRange},
        {"align CH-2 on a KMR-100",
         [](int h) { return Lumavo_AlignMode_Scan(h, 1520, 1570, 100, 1, 0); }, -22,
         kChannelOutOfRange},
        {"align channel 2", [](int h) { return Lumavo_AlignMode_Scan(h, 1520, 1570, 100, 2, 0); },
         -22, kChannelOutOfRange},
        {"align below the calibration",
         [](int h) { return Lumavo_AlignMode_Scan(h, 1490, 1570, 100, 0, 0); }, -3,
         PowerRefWarning("Start", "higher", 1500, 1490)},
        {"align speed 0", [](int h) { return Lumavo_AlignMode_Scan(h, 1520, 1570, 0, 0, 0); }, -3,
         kSweepOutOfRange},
        {"raw speed 0",
         [](int h) { return KVR_Lumavo::Lumavo_Start_Scan_Raw(h, 1520, 1570, 0, 0); }, -3,
         kSweepOutOfRange},
        {"raw 21 s", [](int h) { return KVR_Lumavo::Lumavo_Start_Scan_Raw(h, 1500, 1605, 5, 0); },
         -3, kSweepOutOfRange},
        {"channel scan code 4",
         [](int h) { return KVR_Lumavo::Lumavo_CH_Scan(h, 1520, 1570, 100, 1, 4, 0); }, -22,
         kChannelOutOfRange},
        {"channel scan code -1",
         [](int h) { return KVR_Lumavo::Lumavo_CH_Scan(h, 1520, 1570, 100, 1, -1, 0); }, -22,
         kChannelOutOfRange},
        {"channel scan speed 0",
         [](int h) { return KVR_Lumavo::Lumavo_CH_Scan(h, 1520, 1570, 0, 1, 0, 0); }, -3,
         kSweepOutOfRange},
        {"power meter channel 2",
         [](int h) {
             // p is never read; only the return code is checked.
             float p;
             return Lumavo_Read_PowerMeter(h, 2, &p);
         },
         -22, kChannelOutOfRange},
        {"power meter CH-2 on a KMR-100",
         [](int h) {
             // KMR-100 (model 0) has only CH-1, so channel 1 is refused just like channel 2.
             float p;
             return Lumavo_Read_PowerMeter(h, 1, &p);
         },
         -22, kChannelOutOfRange},
        {"unknown handle",
         [](int) { return Lumavo_Start_Scan(1000, 1520, 1570, 100, 1, 1001, 0, 0); }, -1, ""},
    };
    // The second argument is 1 here and 0 in the silent-refusals test below; the boxes are
    // expected only with 1.
    const int handle = Connect({"--model", "0"}, 1);
    // This session's first handle is 1001, so the 1000 used for "unknown handle" is not a handle.
    ASSERT_EQ(handle, 1001);
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        // Boxes are cleared before each call so that each refusal's box is counted on its own.
        ClearBoxes();
        EXPECT_EQ(r.call(handle), r.expected);
        const std::vector<Box> boxes = Boxes();
        // An empty text means no box is expected, as for the unknown handle's -1.
        if (r.text.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].title, "Lumavo Error");
            EXPECT_EQ(boxes[0].text, r.text);
            EXPECT_EQ(boxes[0].icon, 0);
        }
    }
    // The limits themselves are accepted.
    ClearBoxes();
    // The limits themselves start: 255 averages and 20001 points, one below the refused 256 and
    // 20002.
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 255, 20001, 0, 0), 1);
    EXPECT_EQ(WaitForScan(handle), 1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScanSession, RefusalsAreSilentWithoutMessagesExceptTheCalibrationWarning) {
    // With 0 as the second argument, the -2 and -22 refusals stay silent. The -3 calibration
    // warning still shows its one box.
    const int handle = Connect({"--model", "0"}, 0);
    EXPECT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 20002, 0, 0), -2);
    EXPECT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 1, 0), -22);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Lumavo_Start_Scan(handle, 1495, 1570, 100, 1, 1001, 0, 0), -3);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(ScanSession, UnconnectedModuleIsRefused) {
    // Before any table the range check refuses first (its bounds are all 0).
    const int handle = Connect({"--model", "0"}, 1, false);
    EXPECT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0), -3);
    // A slot opened again keeps its calibration but is not connected.
    ASSERT_EQ(Lumavo_Initialize_Connection(handle), 1);
    ASSERT_EQ(Lumavo_Release(handle), 1);
    const int again = Lumavo_Initialize_Port(kModulePortIndex);
    ASSERT_EQ(again, handle);
    ClearBoxes();
    EXPECT_EQ(Lumavo_Start_Scan(again, 1520, 1570, 100, 1, 1001, 0, 0), -5);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Lumavo is not connected or connection error. Can't start Lumavo.");
}

// One job to start with no light present, and the exact text its refusal shows.
struct NoLightCase {
    const char *name;
    int (*call)(int handle);
    const char *text;
};

TEST_F(ScanSession, NoLaserInputRefusesEveryJobWithItsText) {
    const NoLightCase cases[] = {
        {"full scan", [](int h) { return Lumavo_Start_Scan(h, 1520, 1570, 100, 1, 1001, 0, 0); },
         "Lumavo input light is not detected. Can't start Lumavo."},
        {"raw scan", [](int h) { return KVR_Lumavo::Lumavo_Start_Scan_Raw(h, 1520, 1570, 100, 0); },
         "Lumavo TLS input is not detected. Can't start Lumavo."},
        {"align scan", [](int h) { return Lumavo_AlignMode_Scan(h, 1520, 1570, 100, 0, 0); },
         "Lumavo TLS input is not detected. Can't start Lumavo."},
        {"channel scan",
         [](int h) { return KVR_Lumavo::Lumavo_CH_Scan(h, 1520, 1570, 100, 1, 2, 0); },
         "Lumavo TLS input is not detected. Can't start Lumavo CH."},
        {"logging", [](int h) { return KVR_Lumavo::Lumavo_Start_Logging_Data(h, 10, 5, 0, 0); },
         "Lumavo TLS input is not detected. Can't start logging data."},
        {"power meter",
         [](int h) {
             float p;
             return Lumavo_Read_PowerMeter(h, 0, &p);
         },
         "Lumavo TLS input is not detected. Can't start Power Meter Mode."},
    };
    // --no-light makes every job return -8 with its own box. Only the full scan names "input
    // light"; the rest name "TLS input".
    const int handle = Connect({"--model", "0", "--no-light"}, 1);
    for (const NoLightCase &c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        EXPECT_EQ(c.call(handle), -8);
        const std::vector<Box> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
    }
}

TEST_F(ScanSession, SweepJustOverTwentySecondsEndsTheJobWithoutACode) {
    const int handle = Connect({"--model", "0"}, 1);
    // 102 / 5 is 20 in whole seconds, but the sweep lasts 20.4 s.
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1500, 1602, 5, 1, 1001, 0, 0), 1);
    // The start is accepted because the whole-second time is within the limit. The sweep then
    // overruns, and the job ends with -6 and no box.
    EXPECT_EQ(WaitForScan(handle), -6);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScanSession, FixedStepAtASpeedWithoutAStepShowsItsBoxAndFails) {
    const int handle = Connect({"--model", "0"}, 0);
    // The last argument 1 asks for a fixed-step sweep. Speed 90 has no step, yet the start returns
    // 1, and the box comes from the job even with messages off.
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1560, 90, 1, 1001, 0, 1), 1);
    EXPECT_EQ(WaitForScan(handle), -6);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "TLS Sweep Speed is Out-of-Range.\nPlease set a right Sweep Speed.");
}

TEST_F(ScanSession, TriggerTimeOutEndsTheScanWithItsCode) {
    // The trig4 fault has the simulator answer the sweep with a trigger time-out. The job ends
    // with -27 and shows its box although messages are off.
    const int handle = Connect({"--model", "1", "--fault", "trig4"}, 0);
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0), 1);
    EXPECT_EQ(WaitForScan(handle), -27);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "KMR Module waits for TLS trigger TIME-OUT.\nPlease Check TLS Trigger.");
}

TEST_F(ScanSession, StopEndsARunningScanAtOnce) {
    // Paced: the module answers the 5 s sweep only when it is over.
    const int handle = Connect({"--model", "0", "--paced"}, 0);
    // Speed 10 over 50 nm makes a 5 s sweep, so after 300 ms the job is still running (status 0).
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 10, 1, 1001, 0, 0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Lumavo_Is_Scan_Done(handle), 0);
    const auto start = std::chrono::steady_clock::now();
    // The stop returns -9 within 150 ms, without waiting for the paced module's reply.
    EXPECT_EQ(Lumavo_Stop_Scan(handle), -9);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(Lumavo_Is_Scan_Done(handle), -9);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Lumavo_Is_Scan_Done(handle), -9) << "the ended worker keeps the stop's code";
    float wl[4], values[4];
    // Once a job is stopped, its data are refused with the same -9.
    EXPECT_EQ(Lumavo_Get_ScanData(handle, wl, values, 4, 0), -9);
}

TEST_F(ScanSession, StopAllEndsARunningScanWithoutTheStopCode) {
    const int handle = Connect({"--model", "0", "--paced"}, 0);
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 10, 1, 1001, 0, 0), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Stop_All ends the job with -6, not with the -9 that Stop_Scan gives.
    Lumavo_Stop_All();
    EXPECT_EQ(Lumavo_Is_Scan_Done(handle), -6);
}

TEST_F(ScanSession, RawScanGivesItsSamplesInDbm) {
    const int handle = Connect({"--model", "0"}, 0);
    ASSERT_EQ(KVR_Lumavo::Lumavo_Start_Scan_Raw(handle, 1520, 1570, 100, 0), 1);
    ASSERT_EQ(WaitForScan(handle), 1);
    // Both buffers are larger than any count expected here, so the reading cannot overrun them.
    std::vector<float> axis(20480), values(20480);
    int count = 0;
    ASSERT_EQ(Lumavo_Get_AlignMode_Data(handle, axis.data(), values.data(), &count, 0), 1);
    ASSERT_EQ(count, 5000); // raw sweeps take 5000 samples
    EXPECT_NEAR(axis[0], 1520000.0f, 1000.0f);
    // The raw axis is also in pm, and it ends near the requested 1570 nm.
    EXPECT_NEAR(axis[count - 1], 1570000.0f, 1000.0f);
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(std::isfinite(values[i])) << i;
        ASSERT_LT(values[i], 10.0f) << i;
        ASSERT_GT(values[i], -20.0f) << i;
    }
}

TEST_F(ScanSession, FixedStepSweepIsCappedAndShortened) {
    const int handle =
        Connect({"--model", "0", "--sweep-start", "1520", "--sweep-stop", "1580"}, 0);
    // 60 nm in 5 pm steps would be 12000 samples; 9000 reach only 45 nm.
    ASSERT_EQ(Lumavo_AlignMode_Scan(handle, 1520, 1580, 100, 0, 1), 1);
    ASSERT_EQ(WaitForScan(handle), 1);
    std::vector<float> axis(20480), values(20480);
    int count = 0;
    ASSERT_EQ(Lumavo_Get_AlignMode_Data(handle, axis.data(), values.data(), &count, 0), 1);
    // 9000 samples at 5 pm cover 45 nm, so the axis ends near 1520 + 45 = 1565 nm instead of 1580.
    ASSERT_EQ(count, 9000);
    EXPECT_NEAR(axis[0], 1520000.0f, 1000.0f);
    EXPECT_NEAR(axis[count - 1], 1565000.0f, 1000.0f);
}

TEST_F(ScanSession, ChannelScanFetchesTheClock) {
    const int handle = Connect({"--model", "1"}, 0);
    // Model 1 with channel code 2 fetches the clock signal, which comes back as 10000 samples
    // through Get_CH_Data.
    ASSERT_EQ(KVR_Lumavo::Lumavo_CH_Scan(handle, 1520, 1570, 100, 1, 2, 0), 1);
    ASSERT_EQ(WaitForScan(handle), 1);
    std::vector<float> samples(20480);
    int count = 0;
    ASSERT_EQ(KVR_Lumavo::Lumavo_Get_CH_Data(handle, samples.data(), 2, &count), 1);
    ASSERT_EQ(count, 10000);
    // Fringes: the clock swings between clearly different levels.
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.begin() + count);
    // A swing of more than 100 between the lowest and the highest sample shows fringes rather than
    // a flat signal.
    EXPECT_GT(*hi - *lo, 100.0f);
}

TEST_F(ScanSession, PowerMeterAndLoggingReadTheLaser) {
    const int handle = Connect({"--model", "0"}, 0);
    float power = 99.0f;
    ASSERT_EQ(Lumavo_Read_PowerMeter(handle, 0, &power), 1);
    EXPECT_GT(power, -10.0f);
    EXPECT_LT(power, 10.0f);
    // Logging returns 1, and the job already counts as done right afterwards.
    EXPECT_EQ(KVR_Lumavo::Lumavo_Start_Logging_Data(handle, 50, 5, 0, 0), 1);
    EXPECT_EQ(Lumavo_Is_Scan_Done(handle), 1);
}

TEST_F(ScanSession, TwoModulesScanAtOnce) {
    const int first = Connect({"--model", "0"}, 0);
    // Module port 9 is port index 8, since the simulator's port number is the index plus one.
    kmrtest::SimProcess second(
        {"--no-laser", "--noise", "off", "--model", "1", "--module-port", "9"});
    const int other = Lumavo_Initialize_Port(8);
    ASSERT_GE(other, 1001);
    ASSERT_NE(other, first);
    ASSERT_EQ(Lumavo_Initialize_Connection(other), 1);

    // Both scans start before either is awaited, so the two jobs run at the same time.
    ASSERT_EQ(Lumavo_Start_Scan(first, 1520, 1570, 100, 1, 5001, 0, 0), 1);
    ASSERT_EQ(Lumavo_Start_Scan(other, 1520, 1570, 100, 1, 5001, 0, 0), 1);
    EXPECT_EQ(WaitForScan(first), 1);
    EXPECT_EQ(WaitForScan(other), 1);
    std::vector<float> wl(5001), values(5001);
    for (int h : {first, other}) {
        ASSERT_EQ(Lumavo_Get_ScanData(h, wl.data(), values.data(), 5001, 0), 1);
        EXPECT_NEAR(wl.back(), 1570000.0f, 1000.0f);
        // The middle sample of 5001 has to be finite for each module.
        EXPECT_TRUE(std::isfinite(values[2500]));
    }
    Lumavo_Release(other);
}

} // namespace
} // namespace scantest

namespace scantest {
namespace {

// A box that stays open until the test closes it: holds the worker that raised it.
std::mutex g_heldMutex;
// g_boxOpen tells the test that the worker has raised its box. g_closeBox lets the held worker
// return.
std::condition_variable g_heldChanged;
bool g_boxOpen = false;
bool g_closeBox = false;

// Records the box like RecordBox does, then blocks the calling worker until the test sets
// g_closeBox. The notify wakes the test that is waiting on g_boxOpen.
void HoldBox(const char *title, const char *text, int icon) {
    RecordBox(title, text, icon);
    std::unique_lock lock(g_heldMutex);
    g_boxOpen = true;
    g_heldChanged.notify_all();
    g_heldChanged.wait(lock, [] { return g_closeBox; });
}

TEST_F(ScanSession, ForgottenWorkerLeavesTheStatusAlone) {
    const int handle = Connect({"--model", "0", "--fault", "trig4"}, 0);
    Lumavo_Set_Message_Handler(HoldBox);
    ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0), 1);
    {
        std::unique_lock lock(g_heldMutex);
        // The wait is bounded at 10 s, so a box that never appears fails the test instead of
        // hanging it.
        ASSERT_TRUE(
            g_heldChanged.wait_for(lock, std::chrono::seconds(10), [] { return g_boxOpen; }));
    }
    // The worker sits in the trigger box: the stop gives up on it after its grace time.
    EXPECT_EQ(Lumavo_Stop_Scan(handle), -9);
    {
        std::lock_guard lock(g_heldMutex);
        // The flag is set under the lock before the notify, so the waiting handler cannot miss it.
        g_closeBox = true;
    }
    g_heldChanged.notify_all();
    // Once closed the worker ends; the -27 of its job must not replace the stop's code.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // After 300 ms the released worker has finished with its own -27, and the status still reads
    // -9.
    EXPECT_EQ(Lumavo_Is_Scan_Done(handle), -9);

    // The next job runs normally.
    Lumavo_Set_Message_Handler(RecordBox);
    EXPECT_EQ(KVR_Lumavo::Lumavo_CH_Scan(handle, 1520, 1570, 100, 1, 2, 0), 1);
    EXPECT_EQ(WaitForScan(handle), -27) << "the module still answers every sweep with TRIG 4";
}

} // namespace
} // namespace scantest

namespace scantest {
namespace {

// One detector to saturate, the model to simulate, the channel to scan and the code the scan has
// to end with.
struct SaturationCase {
    const char *detector;
    const char *model;
    int channel;
    int expected;
};

TEST_F(ScanSession, SaturatedDetectorEndsTheScanWithItsCode) {
    const SaturationCase cases[] = {
        {"ch1", "0", 0, -23},
        {"ch3", "0", 0, -25},
        {"ch2", "2", 1, -24},
    };
    for (const SaturationCase &c : cases) {
        SCOPED_TRACE(c.detector);
        // Ends the previous case's simulator before the next Connect.
        sim.reset();
        std::vector<std::string> args = {"--model", c.model, "--saturate", c.detector};
        // Model 2 gets the clock file written out. The path carries the process id, so concurrent
        // test processes use separate files. LUMAVO_FCLK_FILE is set for every case.
        if (std::string(c.model) == "2")
            args.insert(args.end(), {"--fclk-out", "/tmp/lumavo-scan-test-" +
                                                       std::to_string(getpid()) + ".fclk"});
        setenv("LUMAVO_FCLK_FILE",
               ("/tmp/lumavo-scan-test-" + std::to_string(getpid()) + ".fclk").c_str(), 1);
        // Messages are off (0), but each saturation still has to raise a box.
        const int handle = Connect(args, 0);
        ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, c.channel, 0), 1);
        EXPECT_EQ(WaitForScan(handle), c.expected);
        EXPECT_FALSE(Boxes().empty()) << "the saturation box is shown whatever ShowMessages says";
        Lumavo_Release_All();
    }
    // The clock file and the variable are removed, so later tests do not read them.
    std::remove(("/tmp/lumavo-scan-test-" + std::to_string(getpid()) + ".fclk").c_str());
    unsetenv("LUMAVO_FCLK_FILE");
}

} // namespace
} // namespace scantest
