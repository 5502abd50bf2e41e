// A station for one test: kmrsim (no laser: it sweeps on its own) and kmrd on it. kmrd
// must end cleanly at the end of every case (a sanitizer's leak report fails it).
#pragma once

#include "kmrd_process.h"
#include "scpi_client.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kmrtest {

class KmrdTest : public ::testing::Test {
protected:
    void startStation(std::vector<std::string> simArgs = {},
                      std::vector<std::string> kmrdArgs = {"--module", "COM6", "--no-laser"}) {
        std::vector<std::string> args{"--no-laser", "--sweep-start", "1530", "--sweep-stop",
                                      "1565",       "--sweep-speed", "100"};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim = std::make_unique<SimProcess>(args);
        kmrd = std::make_unique<KmrdProcess>(sim->comDir() + "/kmrd.log", kmrdArgs);
    }
    void TearDown() override {
        if (kmrd) {
            EXPECT_EQ(kmrd->stop(), 0) << kmrd->log();
        }
    }
    std::unique_ptr<ScpiClient> client() {
        auto c = std::make_unique<ScpiClient>(kmrd->port());
        EXPECT_TRUE(c->connected());
        return c;
    }
    // Every queued error's code, oldest first.
    static std::vector<int> errors(ScpiClient &c) {
        std::vector<int> codes;
        for (int i = 0; i < 40; ++i) {
            const std::string e = c.query("SYST:ERR?");
            const int code = std::atoi(e.c_str());
            if (code == 0)
                break;
            codes.push_back(code);
        }
        return codes;
    }

    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<KmrdProcess> kmrd;
};

} // namespace kmrtest
