// What the reply parser hands on to the parts that own the payloads: sample blocks
// (data set), calibration pages (calibration record), identity (information block),
// logged values (data set). The library object implements it per slot.
#pragma once

#include <cstdint>

namespace lumavo {

class ReplyHandlers {
public:
    // A "SIGN", "REFC", "RULE" or "TIAS" reply (whole message). 1 when the channel's
    // data are complete, else 0.
    virtual int OnSampleBlock(int channelCode, const uint8_t *message, int length) = 0;
    // A "CTAB" reply (whole message). The calibration record's page result.
    virtual int OnCalibrationPage(const uint8_t *message, int length) = 0;
    // The 80 identity bytes of an "SNFV" reply (fewer when the reply was short).
    virtual void OnIdentity(const uint8_t *identity, int length) = 0;
    // Word 1 of a "DLOG" reply, stored before the values are handled.
    virtual void StoreLogCount(int count) = 0;
    // A "DLOG" reply with at least one value (whole message). The logging result.
    virtual int OnLogBlock(const uint8_t *message, int length) = 0;

protected:
    ~ReplyHandlers() = default;
};

} // namespace lumavo
