// A case through the shared library: boxes recorded, nothing of the last case left (open
// slots, a running job, a clock file named by the environment). Only for targets that
// link the library.
#pragma once

#include "box_recorder.h"
#include "lumavo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kmrtest {

inline void BeginLibraryCase() {
    ClearBoxes();
    Lumavo_Set_Message_Handler(RecordBox);
    Lumavo_Initialize_Lib(0);
}

inline void EndLibraryCase() {
    Lumavo_Stop_All();
    Lumavo_Release_All();
    Lumavo_Set_Message_Handler(nullptr);
    unsetenv("LUMAVO_FCLK_FILE");
}

// Opens the module on COM(portIndex + 1) and connects to it; the handle.
inline int OpenAndConnect(int portIndex) {
    const int handle = Lumavo_Initialize_Port(portIndex);
    EXPECT_GE(handle, 1001);
    EXPECT_EQ(Lumavo_Initialize_Connection(handle), 1);
    return handle;
}

} // namespace kmrtest
