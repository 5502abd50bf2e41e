// A kmrsim module connected through the real liblumavo.so, with the library's boxes
// recorded, for the scan tests.
#pragma once

#include "box_recorder.h"
#include "lumavo.h"
#include "scan_wait.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace scantest {

constexpr int kModulePortIndex = 5; // COM6

using kmrtest::Box;
using kmrtest::Boxes;
using kmrtest::ClearBoxes;
using kmrtest::RecordBox;
using kmrtest::WaitForScan;

class ScanSession : public ::testing::Test {
protected:
    void SetUp() override {
        ClearBoxes();
        Lumavo_Set_Message_Handler(RecordBox);
    }
    void TearDown() override {
        Lumavo_Stop_All();
        Lumavo_Release_All();
        Lumavo_Set_Message_Handler(nullptr);
        sim.reset();
    }

    // Starts kmrsim (no simulated laser; noise off unless the args set it) and connects to it.
    int Connect(std::vector<std::string> args, int showMessages = 0, bool connect = true) {
        if (std::find(args.begin(), args.end(), "--noise") == args.end())
            args.insert(args.begin(), {"--noise", "off"});
        args.insert(args.begin(), "--no-laser");
        sim = std::make_unique<kmrtest::SimProcess>(args);
        Lumavo_Initialize_Lib(showMessages);
        const int handle = Lumavo_Initialize_Port(kModulePortIndex);
        EXPECT_GE(handle, 1001);
        if (connect) {
            EXPECT_EQ(Lumavo_Initialize_Connection(handle), 1);
        }
        ClearBoxes();
        return handle;
    }

    std::unique_ptr<kmrtest::SimProcess> sim;
};

} // namespace scantest
