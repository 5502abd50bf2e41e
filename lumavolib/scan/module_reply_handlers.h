// A module's reply handlers: sample blocks and logged values go to its data set,
// calibration pages to its calibration record, identity into the information block.
#pragma once

#include "protocol/reply_handlers.h"

namespace lumavo {

class RUVizeDoc;
class RUVize_Data;

class ModuleReplyHandlers final : public ReplyHandlers {
public:
    void Bind(RUVizeDoc &doc, RUVize_Data &data) {
        doc_ = &doc;
        data_ = &data;
    }
    int OnSampleBlock(int channelCode, const uint8_t *message, int length) override;
    int OnCalibrationPage(const uint8_t *message, int length) override;
    void OnIdentity(const uint8_t *identity, int length) override;
    void StoreLogCount(int count) override;
    int OnLogBlock(const uint8_t *message, int length) override;

private:
    RUVizeDoc *doc_ = nullptr;
    RUVize_Data *data_ = nullptr;
};

} // namespace lumavo
