// Start-up discovery over COM1..COM30 against simulated devices on real ptys.
#include "laser_fixture.h"

#include <QFile>
#include <QSerialPort>
#include <chrono>
#include <filesystem>

using namespace station;
using kmrtest::LaserFixture;
using kmrtest::PortListState;
using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The thirty names COM1 to COM30 that a list keeps when discovery finds nothing for it.
QStringList DesignTimeEntries() {
    QStringList all;
    for (int i = 1; i <= 30; ++i)
        all << QStringLiteral("COM%1").arg(i);
    return all;
}

class Discovery : public LaserFixture {};

TEST_F(Discovery, FindsTheModuleAndTheLaserAndSkipsWhatDoesNotAnswer) {
    // A second laser that never answers, linked in as COM9: opened, asked, not listed.
    kmrtest::SimProcess mute({"--laser-fault", "silent", "--no-light"});
    const std::string mutePath = mute.comDir() + "/COM7";
    StartSim({"--module-port", "3", "--laser-port", "5"}, 0);
    // The mute device's pty is linked into the main simulator's folder, so discovery reaches it
    // alongside COM3 and COM5.
    std::filesystem::create_symlink(mutePath, sim->comDir() + "/COM9");

    link->DiscoverDevicesAtStartup();

    const PortListState &analyzers = view.lists[PortList::Analyzer];
    EXPECT_EQ(analyzers.entries, QStringList{"COM3"});
    EXPECT_EQ(analyzers.shown, "COM3");
    EXPECT_EQ(analyzers.color, InfoColor::Blue);
    const PortListState &lasers = view.lists[PortList::Laser];
    EXPECT_EQ(lasers.entries, QStringList{"COM5"});
    EXPECT_EQ(lasers.shown, "COM5");
    EXPECT_EQ(lasers.color, InfoColor::Blue);
    // The discovered-device lines are those of the highest-numbered port that opened.
    EXPECT_EQ(values.DiscoveredDeviceLines.partNumber, "\r\n");
    EXPECT_EQ(values.ReplyTimeoutMs, 10000);
    EXPECT_EQ(values.ReportTimeouts, 1);
    EXPECT_TRUE(view.info.empty()); // the silent port's time-out passed without a report
    // Discovery leaves no port open when it returns.
    EXPECT_FALSE(link->IsPortOpen());
}

TEST_F(Discovery, LaserIgnoredWhenNoLaserIsUsed) {
    StartSim({}, 0);
    // With checkTls false, the laser list keeps its thirty default entries, shows COM7 and stays
    // uncoloured. The device lines still come from the laser on COM7.
    view.checkTls = false;
    link->DiscoverDevicesAtStartup();
    EXPECT_EQ(view.lists[PortList::Analyzer].entries, QStringList{"COM6"});
    EXPECT_EQ(view.lists[PortList::Laser].entries, DesignTimeEntries());
    EXPECT_EQ(view.lists[PortList::Laser].shown, "COM7");
    EXPECT_FALSE(view.lists[PortList::Laser].colored);
    EXPECT_TRUE(values.DiscoveredDeviceLines.partNumber.startsWith("TLS"));
}

TEST_F(Discovery, BusyPortIsSkipped) {
    StartSim({}, 0);
    // Holding COM7 open makes the laser's port busy. Discovery skips it, so the device lines come
    // from the module on COM6 and the laser list keeps its defaults.
    QSerialPort holder(QString::fromStdString(sim->comDir() + "/COM7"));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    link->DiscoverDevicesAtStartup();
    EXPECT_EQ(view.lists[PortList::Analyzer].entries, QStringList{"COM6"});
    EXPECT_EQ(view.lists[PortList::Laser].entries, DesignTimeEntries());
    EXPECT_TRUE(values.DiscoveredDeviceLines.partNumber.startsWith("KMR"));
}

TEST_F(Discovery, PortsThatDoNotExistCostNothingAndLeaveTheLists) {
    kmrtest::TempComDir dir;
    // Entries that are not ports: a link to nowhere and a plain file.
    std::filesystem::create_symlink(dir.path() + "/gone", dir.path() + "/COM2");
    QFile plain(QString::fromStdString(dir.path() + "/COM4"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The folder holds no real ports. The half-second bound shows that such entries are passed
    // over without waiting, and zero clears show that the lists are never emptied.
    TlsLink link(values, view);
    const auto t0 = Clock::now();
    link.DiscoverDevicesAtStartup();
    EXPECT_LT(MsSince(t0), 500);
    for (auto list : {PortList::Analyzer, PortList::Laser}) {
        EXPECT_EQ(view.lists[list].entries, DesignTimeEntries());
        EXPECT_EQ(view.lists[list].clears, 0);
    }
    EXPECT_EQ(view.lists[PortList::Analyzer].shown, "COM6");
    EXPECT_EQ(view.lists[PortList::Laser].shown, "COM7");
}

} // namespace
