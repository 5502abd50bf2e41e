// How long the operator program's laser link takes against kmrsim over real ptys:
//  - discovery over COM1..COM30 with a module and a laser present, against the design's
//    floor (about 0.2 s per port that opens: the fixed 100 ms wait plus the 100 ms
//    time-out; nothing for ports that do not exist);
//  - discovery over 30 missing ports;
//  - one LSON round trip (the fixed 100 ms wait plus the reply).
// Usage: bench_station_laser [rounds]   (default 10 discoveries, 30 round trips)
#include "laser/laser_view.h"
#include "laser/tls_frame.h"
#include "laser/tls_link.h"
#include "sim_process.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class QuietView : public station::LaserView {
public:
    void ShowInfo(const QString &, station::InfoColor, int) override {}
    void ShowCriticalBox(const QString &, const QString &) override {}
    QString SingleWavelengthText() const override { return QStringLiteral("1550"); }
    void SetSweepSpeedText(const QString &) override {}
    bool LaserUsed() const override { return true; }
    void ClearPortList(station::PortList) override {}
    void SetPortListColor(station::PortList, station::InfoColor) override {}
    void AddPortEntry(station::PortList, const QString &entry) override { found.append(entry); }
    void ShowPortEntry(station::PortList, const QString &) override {}
    QStringList found;
};

struct Stats {
    double median, min, max;
};

Stats Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

template <typename F> double TimeMs(F &&f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    station::LaserValues values;
    QuietView view;

    std::vector<double> missing;
    {
        kmrtest::TempComDir empty;
        station::TlsLink link(values, view);
        for (int i = 0; i < rounds; ++i)
            missing.push_back(TimeMs([&] { link.DiscoverDevicesAtStartup(); }));
    }

    kmrtest::SimProcess sim({"--module-port", "3", "--laser-port", "5"});
    station::TlsLink link(values, view);
    std::vector<double> discovery;
    for (int i = 0; i < rounds; ++i) {
        view.found.clear();
        discovery.push_back(TimeMs([&] { link.DiscoverDevicesAtStartup(); }));
    }
    const int portsOpened = 2;
    const double floorMs = 200.0 * portsOpened;

    if (!link.OpenPort(5)) {
        std::fprintf(stderr, "laser port did not open\n");
        return 1;
    }
    std::vector<double> roundTrip;
    for (int i = 0; i < 3 * rounds; ++i) {
        roundTrip.push_back(TimeMs([&] {
            QString frame = station::kLsonText, reply, checksum;
            link.SendTlsCommand(1, 8, 0, frame);
            link.ReadTlsReply(reply, checksum);
        }));
    }
    link.ClosePort();

    const Stats d = Summarise(discovery), m = Summarise(missing), r = Summarise(roundTrip);
    std::printf("found: %s\n", view.found.join(' ').toStdString().c_str());
    std::printf("discovery COM1..COM30, module + laser present: median %.1f ms (min %.1f, max "
                "%.1f) over %d rounds; design floor %.0f ms (%d ports open x 200 ms)\n",
                d.median, d.min, d.max, rounds, floorMs, portsOpened);
    std::printf("discovery COM1..COM30, no port present: median %.3f ms (min %.3f, max %.3f)\n",
                m.median, m.min, m.max);
    std::printf("LSON round trip: median %.1f ms (min %.1f, max %.1f) over %d; fixed wait 100 ms\n",
                r.median, r.min, r.max, 3 * rounds);
    return 0;
}
