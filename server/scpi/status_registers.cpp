/*
 * Maps error codes to event status bits and builds the status byte from the client's registers.
 */
#include "status_registers.h"

namespace kmrd::scpi {

// Examples: -113 gives the command error bit, -222 the execution error bit, -410 the query error
// bit, and -350 or a positive device code the device error bit.
uint8_t EsrBitForError(int code) {
    if (code <= -100 && code > -200)
        return esr::kCommandError;
    if (code <= -200 && code > -300)
        return esr::kExecutionError;
    if (code <= -400 && code > -500)
        return esr::kQueryError;
    if (code != 0)
        return esr::kDeviceError; // -300..-399 and the device's own positive codes
    return 0;
}

// Only bits going from 0 to 1 latch. A condition change 0x0000 to 0x0010 sets event bit 4, and the
// bit stays until it is taken even after the condition drops.
void StatusRegisters::setOperCondition(uint16_t condition) {
    operEvent |= static_cast<uint16_t>(condition & ~operCondition);
    operCondition = condition;
}

uint8_t StatusRegisters::statusByte(bool errorAvailable, bool messageAvailable) const {
    uint8_t s = 0;
    if (errorAvailable)
        s |= stb::kErrorAvailable;
    if (messageAvailable)
        s |= stb::kMessageAvailable;
    if ((esr & ese) != 0)
        s |= stb::kEventSummary;
    if ((operEvent & operEnable) != 0)
        s |= stb::kOperationSummary;
    // The service request bit is masked out of the test, so a set bit 6 in sre cannot raise a
    // request by itself.
    if ((s & sre & ~stb::kServiceRequest) != 0)
        s |= stb::kServiceRequest;
    return s;
}

} // namespace kmrd::scpi
