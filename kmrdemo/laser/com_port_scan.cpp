// Device discovery: every COMn that exists and opens is asked for its information; the
// product number tells an analyzer module ("KMR", "KMV") from a laser ("TLS").
#include "comport/com_path.h"
#include "laser/tls_link.h"

#include <QFileInfo>

namespace kmrdemo {

namespace {

constexpr int kHighestComPort = 30;
constexpr int kDiscoveryTimeoutMs = 100;
constexpr int kWorkingTimeoutMs = 10000;

} // namespace

void TlsLink::ScanComPorts() {
    ClosePort();
    int analyzersFound = 0;
    int lasersFound = 0;
    auto list = [this](PortList which, int &found, int comNumber) {
        if (found == 0)
            view_.ClearPortList(which);
        const QString entry = QStringLiteral("COM%1").arg(comNumber);
        view_.SetPortListColor(which, InfoColor::Blue);
        view_.AddPortEntry(which, entry);
        view_.ShowPortEntry(which, entry);
        ++found;
    };
    for (int comNumber = 1; comNumber <= kHighestComPort; ++comNumber) {
        // A missing entry is "no such port": skipped without touching the serial layer.
        const QString path = QString::fromStdString(kmr::comPortPath(comNumber));
        if (!QFileInfo::exists(path))
            continue;
        port_.setReadBufferSize(8192);
        // Ports that are missing, busy or fail to open in any other way are skipped.
        if (!OpenPort(comNumber))
            continue;
        TlsInfoFields fields;
        QueryDeviceInfo(fields);
        const QString &partNumber = fields.partNumber;
        if (partNumber.startsWith(QLatin1String("KMR")) ||
            partNumber.startsWith(QLatin1String("KMV")))
            list(PortList::Analyzer, analyzersFound, comNumber);
        else if (partNumber.startsWith(QLatin1String("TLS")) && view_.LaserUsed())
            list(PortList::Laser, lasersFound, comNumber);
        ClosePort();
    }
    port_.setReadBufferSize(0);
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

} // namespace kmrdemo
