/*
 * Forwards each parsed reply to the module's records: sample and log blocks to the data set,
 * calibration pages and identity to the calibration record. Bind must run before any reply
 * arrives, since both pointers start as nullptr.
 */
#include "scan/module_reply_handlers.h"

#include "calibration/ruvize_doc.h"
#include "data/ruvize_data.h"
#include "protocol/info_block.h"

namespace lumavo {

int ModuleReplyHandlers::OnSampleBlock(int channelCode, const uint8_t *message, int length) {
    return data_->DecodeSampleBlock(message, length, channelCode);
}

int ModuleReplyHandlers::OnCalibrationPage(const uint8_t *message, int length) {
    return doc_->StoreCalibrationPage(message, length);
}

void ModuleReplyHandlers::OnIdentity(const uint8_t *identity, int length) {
    // The identity bytes are combined with the record's model and reference fields into its
    // InfoBlock.
    const InfoBlockSource source{doc_->ModelName,    doc_->ModelType(), doc_->PowerRefStart,
                                 doc_->PowerRefStop, doc_->FclkStart,   doc_->FclkStop};
    BuildInfoBlock(identity, length, source, doc_->InfoBlock);
}

void ModuleReplyHandlers::StoreLogCount(int count) {
    data_->BlockCount = count;
}

int ModuleReplyHandlers::OnLogBlock(const uint8_t *message, int length) {
    return data_->DecodeLogBlock(message, length);
}

} // namespace lumavo
