// Values the main window's handlers share for the whole run (the laser's own values live
// in LaserValues).
#pragma once

#include <cstdint>

namespace kmrdemo {

struct ProgramState {
    int32_t AnalyzerHandle = 0;    // from Lumavo_Initialize_Port; 0 before a port was set
    int16_t MeasureDirection = 1;  // 0 reflection, 1 transmission
    int32_t ChannelIndex = 0;      // 0 or 1, from ChannelID
    int32_t MeasureCount = 0;      // measurements since the last change of mode
    int16_t BackgroundTaken = 0;   // a background spectrum is stored
    int16_t RepeatStop = 0;        // a stop request for a repeat run
    int32_t ScansStopped = 0;      // stops the stop button carried out (a measurement compares)
    int16_t AnalyzerConnected = 0; // SetConnection shows its connected caption
};

} // namespace kmrdemo
