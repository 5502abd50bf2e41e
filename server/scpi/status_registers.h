// The IEEE 488.2 status of one client (event status register and enable, service request
// enable, the status byte) and the SCPI operation register whose condition bit 4 means
// "measuring". The condition is the instrument's; events and enables are the client's.
#pragma once

#include <cstdint>

namespace kmrd::scpi {

namespace esr {
inline constexpr uint8_t kOperationComplete = 0x01;
inline constexpr uint8_t kQueryError = 0x04;
inline constexpr uint8_t kDeviceError = 0x08;
inline constexpr uint8_t kExecutionError = 0x10;
inline constexpr uint8_t kCommandError = 0x20;
inline constexpr uint8_t kPowerOn = 0x80;
} // namespace esr

namespace stb {
inline constexpr uint8_t kErrorAvailable = 0x04;
inline constexpr uint8_t kMessageAvailable = 0x10;
inline constexpr uint8_t kEventSummary = 0x20;
inline constexpr uint8_t kServiceRequest = 0x40;
inline constexpr uint8_t kOperationSummary = 0x80;
} // namespace stb

inline constexpr uint16_t kOperMeasuring = 0x0010;

// The event bit an error of this code sets (0 for 0).
uint8_t EsrBitForError(int code);

struct StatusRegisters {
    uint8_t esr = 0; // no power-on bit: a client session starts long after power-on
    uint8_t ese = 0;
    uint8_t sre = 0;
    uint16_t operEvent = 0;
    uint16_t operEnable = 0;
    uint16_t operCondition = 0; // last condition seen, for the positive transitions

    // Latches rising condition bits into the event register.
    void setOperCondition(uint16_t condition);
    uint8_t statusByte(bool errorAvailable, bool messageAvailable) const;
    uint8_t takeEsr() {
        const uint8_t v = esr;
        esr = 0;
        return v;
    }
    uint16_t takeOperEvent() {
        const uint16_t v = operEvent;
        operEvent = 0;
        return v;
    }
};

} // namespace kmrd::scpi
