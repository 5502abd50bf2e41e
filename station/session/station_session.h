// One analyzer module and, optionally, one laser, driven for a face: connect, the laser's
// commands, port discovery and measurements from a request value to a result value.
//
// Threads: every exchange with the library and the laser runs on the session's own worker
// thread, one at a time in the order asked. The plain calls below block their caller until
// the worker has answered (never call them from a slot connected to this session's
// signals with a direct connection). startMeasurement() returns at once and reports
// through the signals; measure() blocks and reports through its callback (called on the
// worker thread). cancel() may be called from any thread at any time. A QCoreApplication
// must exist (the laser's waits run Qt's event loop on the worker); no window is needed.
#pragma once

#include "laser/laser_identity.h"
#include "laser/port_discovery.h"
#include "library/headless_hooks.h"
#include "library/lumavo_library.h"
#include "library/module_identity.h"
#include "measurement/measurement_request.h"
#include "measurement/measurement_result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace station {

struct SessionOptions {
    // liblumavo.so to bind; empty: beside the program, then the loader's search.
    QString libraryPath;
    // Install the headless dialog hooks (a window installs its own and passes false).
    bool headless = true;
    HeadlessConfig headlessConfig;
    // Error boxes of the library on (they reach the message hook).
    bool libraryMessages = true;
    // Laser reply time-out for every exchange after connect.
    int laserReplyTimeoutMs = 10000;
    // A sweep measurement with a laser connected starts the laser's sweep over the
    // request's range first and stops it afterwards (also on failure and cancel).
    bool driveLaserSweep = true;
};

// How a module or laser command went.
struct CommandOutcome {
    bool ok = false;
    int code = 0;     // the library's result code, or the laser's status word (0 accepted)
    std::string text; // one line for the operator: what happened or why it failed
};

class StationSession : public QObject {
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(const MeasurementProgress &)>;

    explicit StationSession(SessionOptions options = {}, QObject *parent = nullptr);
    // Cancels a running measurement, stops a laser sweep the session started, releases the
    // module and closes the laser port.
    ~StationSession() override;
    StationSession(const StationSession &) = delete;
    StationSession &operator=(const StationSession &) = delete;

    // "10.03.0C"; empty when the library cannot be bound.
    std::string libraryVersion();
    // The text of a library result code (the library's own table when it has one).
    std::string statusText(int code);

    // Analyzer module on COMn (1-based): port, connection, information block.
    CommandOutcome connectModule(int comNumber);
    CommandOutcome readModuleInfo(ModuleIdentity &identity);
    void releaseModule();
    bool moduleConnected() const;
    int moduleHandle() const;
    ModuleIdentity moduleIdentity() const;

    // Laser on COMn: opens the port and reads its information and sweep setting.
    CommandOutcome connectLaser(int comNumber);
    void disconnectLaser();
    bool laserConnected() const;
    LaserIdentity laserIdentity() const;
    CommandOutcome laserOn();
    CommandOutcome laserOff();
    CommandOutcome readLaserInfo(LaserIdentity &identity);
    CommandOutcome startLaserSweep(int startNm, int stopNm, int speedNmPerS);
    CommandOutcome stopLaserSweep();
    CommandOutcome setLaserWavelength(double nm);

    // Discovery over COM1..highest with a short time-out per port. Refused (false, nothing
    // touched) while this session holds a module or a laser: their lines are in use.
    bool discoverPorts(std::vector<PortFinding> &found, int highest = kHighestComPort);

    // One measurement: validated first (status Refused, nothing sent), then the laser's
    // sweep (when driven), the cycle, the analysis. Busy when another one runs.
    MeasurementResult measure(const MeasurementRequest &request, ProgressCallback progress = {});
    // The same off the caller's thread: progressed() while it runs, finished() at its end
    // (also for a refusal). false (nothing started, no signal) when one is running already.
    bool startMeasurement(const MeasurementRequest &request);
    // Stops a running measurement: the scan is stopped, the laser's sweep ended; the
    // result's status is Cancelled. Nothing happens when none runs.
    void cancel();
    bool measuring() const;

signals:
    void progressed(const station::MeasurementProgress &progress);
    void finished(const station::MeasurementResult &result);

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

// The result's analysis and status text from the cycle's data (what measure() does after
// the cycle); exposed so a face that runs MeasurementCycle itself builds the same result.
void AnalyseResult(MeasurementResult &result);

} // namespace station

Q_DECLARE_METATYPE(station::MeasurementProgress)
Q_DECLARE_METATYPE(station::MeasurementResult)
