// Exit: stop, release, and the laser switched off only when a laser is in use.
#include "window_fixture.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QPushButton>

#include <chrono>

namespace kmrtest {
namespace {

// The trace line of the laser receiving LSOF.
constexpr const char *kLaserOffFrame = "rx laser AA 4C 53 4F 46";

struct ExitCase {
    const char *name;
    bool laserUsed;
    bool byFrame; // the window's close button instead of CloseExit
};

class ExitTest : public WindowTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, SwitchesTheLaserOffOnlyWhenTheLaserIsUsed) {
    const ExitCase &k = GetParam();
    startWithSim({"--trace"});
    click(c().SetTLSComPort);
    click(c().TLSOnOff);
    ASSERT_TRUE(ctx().laser.LaserInfoLines.partNumber.size() > 0);
    if (!k.laserUsed)
        click(c().CheckTLS);
    const std::string before = sim->output();
    if (k.byFrame)
        form->close();
    else
        click(c().CloseExit);
    EXPECT_FALSE(form->isVisible());
    // The laser's trace names each frame it received; its lines may lag a little.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (sim->output().find(kLaserOffFrame) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const std::string after = sim->output().substr(before.size());
    EXPECT_EQ(after.find(kLaserOffFrame) != std::string::npos, k.laserUsed) << after;
    EXPECT_EQ(form->laserLink().IsPortOpen(), !k.laserUsed);
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitTest,
                         ::testing::Values(ExitCase{"CloseExitWithLaser", true, false},
                                           ExitCase{"CloseExitWithoutLaser", false, false},
                                           ExitCase{"WindowFrameWithLaser", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kmrtest
