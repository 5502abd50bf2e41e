// Which COMn carries an analyzer module and which a laser: every port that exists and
// opens is asked for its information block; the part number tells them apart.
#pragma once

#include "laser/tls_info.h"

#include <vector>

namespace station {

class TlsLink;

enum class PortDevice { Module, Laser };

struct PortFinding {
    int comNumber = 0;
    PortDevice device = PortDevice::Module;
    TlsInfoFields fields; // the answer's text fields (and the laser's state and range)
};

inline constexpr int kHighestComPort = 30;

// Ports 1..highest in order; the link's port is closed before and after. The link's reply
// time-out applies to each port (discovery uses a short one).
std::vector<PortFinding> DiscoverPorts(TlsLink &link, int highest = kHighestComPort);

// "KMR..." and "KMV..." are modules, "TLS..." lasers; anything else is neither.
bool IsModulePartNumber(const QString &partNumber);
bool IsLaserPartNumber(const QString &partNumber);

} // namespace station
