// A kmrsim per case and a station session bound to the freshly built library.
#pragma once

#include "session/station_session.h"
#include "sim_process.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kmrtest {

class SessionTest : public ::testing::Test {
protected:
    static constexpr int kModulePort = 6;
    static constexpr int kLaserPort = 7;

    // kmrsim with `args` (traced) and a session connected to its module, and to its
    // laser (switched on) unless args hold --no-laser.
    void startStation(std::vector<std::string> args) {
        const bool laser =
            std::find(args.begin(), args.end(), std::string("--no-laser")) == args.end();
        session.reset();
        sim.reset();
        args.push_back("--trace");
        sim = std::make_unique<SimProcess>(args);
        station::SessionOptions options;
        options.libraryPath = QStringLiteral(LUMAVO_SO_PATH);
        options.headlessConfig.log = [this](const std::string &line) { logged.push_back(line); };
        session = std::make_unique<station::StationSession>(options);
        const station::CommandOutcome module = session->connectModule(kModulePort);
        ASSERT_TRUE(module.ok) << module.text;
        if (laser) {
            const station::CommandOutcome link = session->connectLaser(kLaserPort);
            ASSERT_TRUE(link.ok) << link.text;
            const station::CommandOutcome on = session->laserOn();
            ASSERT_TRUE(on.ok) << on.text;
        }
    }

    void TearDown() override {
        session.reset(); // closes its ports before the simulator goes
        sim.reset();
    }

    // The four letters of every frame the simulated laser received so far.
    QStringList laserWords() {
        traced = QString::fromStdString(sim->output()); // all of it so far
        QStringList words;
        for (const QString &line : traced.split('\n')) {
            if (!line.startsWith("rx laser "))
                continue;
            const QStringList bytes = line.mid(9).trimmed().split(' ');
            QString word;
            for (int i = 1; i < 5 && i < bytes.size(); ++i)
                word += QChar(bytes[i].toInt(nullptr, 16));
            words << word;
        }
        return words;
    }

    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<station::StationSession> session;
    std::vector<std::string> logged;
    QString traced;
};

} // namespace kmrtest
