// The laser's identity from its information block, as plain values for every face.
#pragma once

#include "laser/tls_info.h"

#include <string>

namespace station {

struct LaserIdentity {
    bool valid = false; // an information block with the laser's N was read
    std::string partNumber, serialNumber, date, firmware, hardware;
    int stateCode = 0;
    double minNm = 0.0, maxNm = 0.0;
};

LaserIdentity LaserIdentityOf(const TlsInfoFields &fields);

} // namespace station
