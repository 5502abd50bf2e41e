// A kmrsim with its laser traced, and the operator program's link on the laser's port.
#pragma once

#include "laser/tls_link.h"
#include "recording_view.h"
#include "sim_process.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace kmrtest {

class LaserFixture : public ::testing::Test {
protected:
    void StartSim(std::vector<std::string> args, int laserPort = 7) {
        args.push_back("--trace");
        sim = std::make_unique<SimProcess>(args);
        link = std::make_unique<station::TlsLink>(values, view);
        if (laserPort > 0) {
            ASSERT_TRUE(link->OpenPort(laserPort));
        }
    }

    // Frames the simulated laser received so far, as "AA 4C 53 ..." texts.
    QStringList Received() {
        QStringList frames;
        const QString out = QString::fromStdString(sim->output());
        for (const QString &line : out.split('\n'))
            if (line.startsWith("rx laser "))
                frames << line.mid(9).trimmed();
        return frames;
    }

    station::LaserValues values;
    RecordingView view;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<station::TlsLink> link; // closes its port before the simulator stops
};

} // namespace kmrtest
