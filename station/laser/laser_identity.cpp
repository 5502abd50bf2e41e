/*
 * Copies the information block's text fields into plain strings and converts the range from pm to
 * nm, so 1500000 becomes 1500.0. valid follows hasStateAndRange.
 */
#include "laser/laser_identity.h"

namespace station {

LaserIdentity LaserIdentityOf(const TlsInfoFields &fields) {
    LaserIdentity id;
    id.valid = fields.hasStateAndRange;
    id.partNumber = fields.partNumber.toStdString();
    id.serialNumber = fields.serialNumber.toStdString();
    id.date = fields.date.toStdString();
    id.firmware = fields.firmware.toStdString();
    id.hardware = fields.hardware.toStdString();
    id.stateCode = fields.stateCode;
    id.minNm = fields.shortestPm / 1000.0;
    id.maxNm = fields.longestPm / 1000.0;
    return id;
}

} // namespace station
