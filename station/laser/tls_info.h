// Decoding of the SNFV information block. The laser answers with N = 42 and carries its
// state and wavelength range; the analyzer module answers the same command with another N,
// and then only the text fields mean anything.
#pragma once

#include "laser/laser_values.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace station {

struct TlsInfoFields {
    QString partNumber, serialNumber, date, firmware, hardware;
    bool hasStateAndRange = false;
    int32_t stateCode = 0;
    uint32_t shortestPm = 0, longestPm = 0;
};

// Text fields lose their zero padding; bytes missing from a short reply count as padding.
TlsInfoFields DecodeTlsInfo(const QByteArray &reply);

// The five text lines (date in both forms); each ends in CR LF.
void FillTextLines(const TlsInfoFields &fields, TlsInfoLines &lines);

// pm as nm in decimal, as short as it reads exactly ("1527.605", "1500").
QString PmAsNmText(uint32_t pm);

} // namespace station
