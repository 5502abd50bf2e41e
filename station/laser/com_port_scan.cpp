// Device discovery: every COMn that exists and opens is asked for its information; the
// product number tells an analyzer module ("KMR", "KMV") from a laser ("TLS").
#include "comport/com_path.h"
#include "laser/port_discovery.h"
#include "laser/tls_link.h"

#include <QFileInfo>

namespace station {

namespace {

constexpr int kDiscoveryTimeoutMs = 100;
constexpr int kWorkingTimeoutMs = 10000;

} // namespace

bool IsModulePartNumber(const QString &partNumber) {
    return partNumber.startsWith(QLatin1String("KMR")) ||
           partNumber.startsWith(QLatin1String("KMV"));
}

bool IsLaserPartNumber(const QString &partNumber) {
    return partNumber.startsWith(QLatin1String("TLS"));
}

std::vector<PortFinding> DiscoverPorts(TlsLink &link, int highest) {
    link.ClosePort();
    std::vector<PortFinding> found;
    for (int comNumber = 1; comNumber <= highest; ++comNumber) {
        // A missing entry is "no such port": skipped without touching the serial layer.
        const QString path = QString::fromStdString(kmr::comPortPath(comNumber));
        if (!QFileInfo::exists(path))
            continue;
        link.SetReadBufferSize(8192);
        // Ports that are missing, busy or fail to open in any other way are skipped.
        if (!link.OpenPort(comNumber))
            continue;
        PortFinding finding;
        finding.comNumber = comNumber;
        link.QueryDeviceInfo(finding.fields);
        const QString &partNumber = finding.fields.partNumber;
        if (IsModulePartNumber(partNumber)) {
            finding.device = PortDevice::Module;
            found.push_back(finding);
        } else if (IsLaserPartNumber(partNumber)) {
            finding.device = PortDevice::Laser;
            found.push_back(finding);
        }
        link.ClosePort();
    }
    link.SetReadBufferSize(0);
    return found;
}

void TlsLink::ScanComPorts() {
    int analyzersFound = 0;
    int lasersFound = 0;
    auto list = [this](PortList which, int &count, int comNumber) {
        if (count == 0)
            view_.ClearPortList(which);
        const QString entry = QStringLiteral("COM%1").arg(comNumber);
        view_.SetPortListColor(which, InfoColor::Blue);
        view_.AddPortEntry(which, entry);
        view_.ShowPortEntry(which, entry);
        ++count;
    };
    for (const PortFinding &finding : DiscoverPorts(*this)) {
        if (finding.device == PortDevice::Module)
            list(PortList::Analyzer, analyzersFound, finding.comNumber);
        else if (view_.LaserUsed())
            list(PortList::Laser, lasersFound, finding.comNumber);
    }
}

void TlsLink::DiscoverDevicesAtStartup() {
    values_.ReportTimeouts = 0;
    values_.ReplyTimeoutMs = kDiscoveryTimeoutMs;
    ScanComPorts();
    values_.ReplyTimeoutMs = kWorkingTimeoutMs;
    // From here on the laser is expected to answer: a silent time-out would leave the
    // operator with an unexplained "unknown error code" or an unchanged window.
    values_.ReportTimeouts = 1;
}

} // namespace station
