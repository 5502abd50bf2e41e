// The library initialised with its boxes shown through the recorder, and every port
// released after each test.
#pragma once

#include "lumavo.h"
#include "so_support.h"

#include <gtest/gtest.h>

namespace sotest {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Lumavo_Set_Message_Handler(&RecordBox);
        Lumavo_Initialize_Lib(1);
        ClearBoxes();
    }
    void TearDown() override {
        Lumavo_Release_All();
        Lumavo_Set_Message_Handler(nullptr);
    }
};

} // namespace sotest
