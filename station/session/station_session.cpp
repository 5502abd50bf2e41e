/*
 * Runs every device exchange of a StationSession on one worker thread. The session's blocking
 * methods hand a lambda to Worker::call, which queues it and waits on a future; startMeasurement
 * posts a job and reports through the progressed and finished signals. The worker owns the module
 * library, the laser link built in run() on its own thread, and a quiet view whose last problem
 * text fills outcome messages. A measurement is validated, may start the laser's sweep, waits out
 * a module still finishing a stopped scan, runs the cycle with hooks that poll the cancel flag,
 * then stops the sweep and analyses. Atomic flags and an identity mutex let any thread read state
 * without queuing.
 */
#include "session/station_session.h"

#include "laser/event_wait.h"
#include "laser/laser_view.h"
#include "laser/tls_frame.h"
#include "laser/tls_link.h"
#include "measurement/cycle_steps.h"
#include "measurement/measurement_cycle.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace station {

namespace {

using Clock = std::chrono::steady_clock;
// Reply time-out for discoverPorts' throw-away probe link only, kept short so that scanning many
// ports does not wait long on each silent one.
constexpr int kDiscoveryTimeoutMs = 100;
// How long after its sweep a stopped module may still be answering.
constexpr auto kModuleTurnAround = std::chrono::milliseconds(500);

// The laser link's view for a face without windows: what it would show is kept as the
// latest message (and logged); the single wavelength comes from the caller.
class QuietLaserView : public LaserView {
public:
    // Only red messages count as problems; other colours are dropped, so lastProblem holds the
    // latest failure text that problemOr can quote.
    void ShowInfo(const QString &text, InfoColor color, int) override {
        if (color == InfoColor::Red)
            lastProblem = text.simplified();
    }
    void ShowCriticalBox(const QString &title, const QString &text) override {
        lastProblem = (title.trimmed() + ": " + text.trimmed()).simplified();
    }
    // The link reads the wavelength to park on from here; setLaserWavelength fills wavelengthText
    // just before calling SetTlsWavelength.
    QString SingleWavelengthText() const override { return wavelengthText; }
    void SetSweepSpeedText(const QString &) override {}
    bool LaserUsed() const override { return true; }
    void ClearPortList(PortList) override {}
    void SetPortListColor(PortList, InfoColor) override {}
    void AddPortEntry(PortList, const QString &) override {}
    void ShowPortEntry(PortList, const QString &) override {}

    QString wavelengthText;
    QString lastProblem;
};

std::chrono::system_clock::time_point nowUtc() {
    return std::chrono::system_clock::now();
}

// Every mode except PowerMeter sweeps; this decides both whether the laser's sweep is driven and
// whether a stopped scan arms the module's busy time.
bool isSweepMode(MeasurementMode mode) {
    return mode != MeasurementMode::PowerMeter;
}

} // namespace

// Owns everything that talks to a device; lives on (and runs jobs on) its own thread.
class StationSession::Worker : public QThread {
public:
    // options_ is declared before library_, so library_ is built from the moved-in path; start()
    // then runs run() on the new thread.
    explicit Worker(SessionOptions options)
        : options_(std::move(options)), library_(options_.libraryPath) {
        start();
    }

    // shutDown is queued before stopping_ is set, so the laser and module are released on the
    // worker while its loop still takes jobs; wait() then joins the thread once the queue is
    // empty.
    ~Worker() override {
        call([this] { shutDown(); });
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        wait();
    }

    // Runs job on the worker and returns its value; on the worker itself it runs at once.
    template <typename Job> auto call(Job job) -> decltype(job()) {
        // Posting to itself and waiting would deadlock the worker, since its loop cannot take the
        // job while blocked in this one.
        if (QThread::currentThread() == this)
            return job();
        // The task lives on this stack and is captured by reference; done.get() blocks until the
        // worker has run it, and rethrows any exception the job threw.
        std::packaged_task<decltype(job())()> task(std::move(job));
        auto done = task.get_future();
        post([&task] { task(); });
        return done.get();
    }

    // Fire-and-forget: the job runs later, after every job already queued.
    void post(std::function<void()> job) {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

    // --- state read from any thread ---
    std::atomic<bool> cancel{false};
    // Claimed by compare_exchange in measure() and startMeasurement, so only one measurement is
    // queued or running at a time.
    std::atomic<bool> measuring{false};
    std::atomic<bool> moduleConnected{false};
    std::atomic<bool> laserConnected{false};
    // The connected module's library handle; 0 when none.
    std::atomic<int> handle{0};

    ModuleIdentity moduleIdentity() const {
        const std::lock_guard lock(identityMutex_);
        return module_;
    }
    LaserIdentity laserIdentity() const {
        const std::lock_guard lock(identityMutex_);
        return laser_;
    }

    // --- jobs (worker thread) ---
    std::string libraryVersion() {
        // Nine zeroed bytes keep an 8-character version terminated; strnlen caps the length at 8
        // even if the library fills all of them.
        char version[9] = {};
        library_.Get_Lib_Version(version);
        return std::string(version, strnlen(version, 8));
    }

    std::string statusText(int code) {
        // Falls back to the numeric code when the library gives no text (null or empty).
        if (const char *text = library_.Status_Text(code); text != nullptr && *text != '\0')
            return text;
        return "library code " + std::to_string(code);
    }

    CommandOutcome connectModule(int comNumber) {
        // Releasing first keeps a repeated connect from leaving the previous handle open; the
        // library is initialised on first use only.
        releaseModule();
        initialiseLibrary();
        // Ports are 1-based for the caller and 0-based for the library, e.g. COM3 is passed as 2;
        // results below 1001 are taken as errors, not handles.
        const int h = library_.Initialize_Port(comNumber - 1);
        if (h < 1001)
            return {false, h,
                    "COM" + std::to_string(comNumber) + ": the port could not be set up (" +
                        statusText(h) + ")"};
        const int connected = library_.Initialize_Connection(h);
        // A port that was set up but got no answer is released again.
        if (connected != 1) {
            library_.Release(h);
            return {false, connected,
                    "COM" + std::to_string(comNumber) + ": no module answered (" +
                        statusText(connected) + ")"};
        }
        handle = h;
        moduleConnected = true;
        ModuleIdentity identity;
        const CommandOutcome info = readModuleInfo(identity);
        // The connection stands even when the information block fails: ok stays true and the text
        // carries the reason.
        if (!info.ok)
            return {true, info.code, "connected; " + info.text};
        return {true, 1, "connected to " + identity.partNumber + " " + identity.serialNumber};
    }

    CommandOutcome readModuleInfo(ModuleIdentity &identity) {
        if (!moduleConnected)
            return {false, 0, "no module connected"};
        // One spare zero byte past the block; the cast hands the decoder exactly kModuleInfoBytes.
        unsigned char info[kModuleInfoBytes + 1] = {};
        const int code = library_.Get_Info(handle, info);
        if (code != 1)
            return {false, code,
                    "the module's information could not be read (" + statusText(code) + ")"};
        identity = DecodeModuleInfo(reinterpret_cast<unsigned char(&)[kModuleInfoBytes]>(info));
        // The identity mutex lets moduleIdentity() read module_ from other threads while the
        // worker writes it.
        const std::lock_guard lock(identityMutex_);
        module_ = identity;
        return {true, 1, "information read"};
    }

    void releaseModule() {
        // Does nothing when no module is connected, so shutDown and connectModule can call it
        // unconditionally.
        if (!moduleConnected)
            return;
        library_.Release(handle);
        moduleConnected = false;
        handle = 0;
        const std::lock_guard lock(identityMutex_);
        module_ = {};
    }

    CommandOutcome connectLaser(int comNumber) {
        disconnectLaser();
        // Set before the port opens, so the information read below already uses the session's
        // time-out and reports time-outs.
        values_.ReplyTimeoutMs = options_.laserReplyTimeoutMs;
        values_.ReportTimeouts = 1;
        if (!link_->OpenPort(comNumber))
            return {false, -1, "COM" + std::to_string(comNumber) + ": the port cannot be opened"};
        LaserIdentity identity;
        const CommandOutcome info = readLaserInfo(identity);
        // A port whose answer is not a laser's information is closed again; the text adds the
        // link's own problem when there is one.
        if (!info.ok || !identity.valid) {
            link_->ClosePort();
            return {false, info.code,
                    "COM" + std::to_string(comNumber) + ": no laser answered" +
                        (info.text.empty() ? "" : " (" + info.text + ")")};
        }
        laserConnected = true;
        link_->ReadSweepSetting();
        return {true, 0, "connected to " + identity.partNumber + " " + identity.serialNumber};
    }

    void disconnectLaser() {
        // A sweep this session started is stopped while the port is still open.
        if (sweepStarted_)
            stopLaserSweep();
        link_->ClosePort();
        laserConnected = false;
        // measure() derives the cycle's step mode from SweepSettingCode, so this value is what it
        // uses after a disconnect.
        values_.SweepSettingCode = 100;
        const std::lock_guard lock(identityMutex_);
        laser_ = {};
    }

    CommandOutcome readLaserInfo(LaserIdentity &identity) {
        if (!link_->IsPortOpen())
            return {false, -1, "no laser connected"};
        // Cleared before each exchange, so problemOr only quotes what this exchange produced.
        view_.lastProblem.clear();
        TlsInfoFields fields;
        if (!link_->ReadTlsInfoFields(fields))
            return {false, -1, problemOr("the laser's line failed")};
        identity = LaserIdentityOf(fields);
        if (!identity.valid)
            return {false, -1, problemOr("the answer is not a laser's information")};
        const std::lock_guard lock(identityMutex_);
        laser_ = identity;
        return {true, 0, "information read"};
    }

    // The outcome of an exchange from its reply's status word.
    CommandOutcome laserOutcome(const QString &reply) const {
        // An empty reply means no answer; otherwise the status is parsed as hex and only 0 is
        // accepted, e.g. "1A" gives a refusal with code 26, and unparsable text gives code -1.
        if (reply.isEmpty())
            return {false, -1, problemOr("the laser did not answer")};
        bool ok = false;
        const int status = ReplyStatusText(reply).toInt(&ok, 16);
        if (!ok || status != 0)
            return {false, ok ? status : -1, problemOr("the laser refused the command")};
        return {true, 0, "accepted"};
    }

    CommandOutcome laserOn() {
        if (!link_->IsPortOpen())
            return {false, -1, "no laser connected"};
        view_.lastProblem.clear();
        return laserOutcome(link_->SetEmission(true));
    }

    CommandOutcome laserOff() {
        if (!link_->IsPortOpen())
            return {false, -1, "no laser connected"};
        view_.lastProblem.clear();
        const CommandOutcome out = laserOutcome(link_->SetEmission(false));
        if (out.ok)
            sweepStarted_ = false; // no light, no sweep
        return out;
    }

    CommandOutcome startLaserSweep(int startNm, int stopNm, int speed) {
        if (!link_->IsPortOpen())
            return {false, -1, "no laser connected"};
        view_.lastProblem.clear();
        QString reply;
        if (!link_->StartSweep(QString::number(startNm), QString::number(stopNm),
                               QString::number(speed), reply))
            return {false, -1, problemOr("the sweep settings do not fit the laser's frame")};
        const CommandOutcome out = laserOutcome(reply);
        // A later failed start never clears the flag, so a sweep that is already running is still
        // stopped on disconnect.
        sweepStarted_ = sweepStarted_ || out.ok;
        return out;
    }

    CommandOutcome stopLaserSweep() {
        if (!link_->IsPortOpen())
            return {false, -1, "no laser connected"};
        view_.lastProblem.clear();
        const CommandOutcome out = laserOutcome(link_->StopSweep());
        if (out.ok)
            sweepStarted_ = false;
        return out;
    }

    CommandOutcome setLaserWavelength(double nm) {
        if (!link_->IsPortOpen())
            return {false, -1, "no laser connected"};
        view_.lastProblem.clear();
        // The link takes the wavelength from the view with three decimals, e.g. 1550.12 becomes
        // "1550.120".
        view_.wavelengthText = QString::number(nm, 'f', 3);
        if (!link_->SetTlsWavelength())
            return {false, -1, problemOr("the laser did not take the wavelength")};
        sweepStarted_ = false; // parking on a wavelength ends a sweep
        return {true, 0, "accepted"};
    }

    bool discoverPorts(std::vector<PortFinding> &found, int highest) {
        // Discovery opens the ports itself, so it is refused while the session holds a module or
        // an open laser port.
        if (moduleConnected || link_->IsPortOpen())
            return false;
        // A separate link with its own values and view, so probing changes neither the session's
        // time-out nor its lastProblem.
        LaserValues values;
        values.ReplyTimeoutMs = kDiscoveryTimeoutMs;
        values.ReportTimeouts = 0;
        QuietLaserView view;
        TlsLink probe(values, view);
        found = DiscoverPorts(probe, highest);
        return true;
    }

    MeasurementResult measure(const MeasurementRequest &request, const ProgressCallback &progress);

private:
    class Hooks;

    void run() override {
        // The link is created and destroyed on the worker thread, where every laser exchange then
        // runs.
        link_ = std::make_unique<TlsLink>(values_, view_);
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                // Wakes for a job or the stop request; with stopping_ set, jobs still queued run
                // before the loop ends.
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
        link_.reset();
    }

    void initialiseLibrary() {
        // Runs once per worker; the headless hooks are installed before Initialize_Lib.
        if (libraryInitialised_)
            return;
        libraryInitialised_ = true;
        if (options_.headless)
            InstallHeadlessHooks(library_, options_.headlessConfig);
        library_.Initialize_Lib(options_.libraryMessages ? 1 : 0);
    }

    void shutDown() {
        // Also closes a port that is open without a completed connect.
        if (laserConnected || link_->IsPortOpen())
            disconnectLaser();
        releaseModule();
    }

    std::string problemOr(const char *fallback) const {
        // The link's own latest problem text takes precedence over the caller's generic message.
        return view_.lastProblem.isEmpty() ? fallback : view_.lastProblem.toStdString();
    }

    SessionOptions options_;
    LumavoLibrary library_;
    bool libraryInitialised_ = false;
    LaserValues values_;
    QuietLaserView view_;
    std::unique_ptr<TlsLink> link_;
    bool sweepStarted_ = false;
    // Until this time a scan that was cancelled or timed out may still be running on the module;
    // measure() waits for it.
    Clock::time_point moduleBusyUntil_{};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;

    mutable std::mutex identityMutex_;
    ModuleIdentity module_;
    LaserIdentity laser_;
};

class StationSession::Worker::Hooks : public CycleHooks {
public:
    Hooks(Worker &worker, const ProgressCallback &progress)
        : worker_(worker), progress_(progress) {}
    // Sleeps in slices of at most 5 ms and returns early once cancel is set; zero or negative ms
    // returns at once.
    void wait(double ms) override {
        // In short steps, so a cancel is seen within one of them.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double, std::milli>(ms));
        while (!worker_.cancel && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                until - std::chrono::steady_clock::now(), std::chrono::milliseconds(5)));
    }
    bool stopWanted(StopPoint) override { return worker_.cancel; }
    void tuneLaser(double nm) override {
        // Without a laser the cycle's tuning request is ignored, and a failed set is not reported
        // back to the cycle.
        if (worker_.laserConnected)
            worker_.setLaserWavelength(nm);
    }
    void progress(const MeasurementProgress &progress) override {
        if (progress_)
            progress_(progress);
    }

private:
    Worker &worker_;
    // Held by reference; measure() keeps the callback alive for the whole cycle.
    const ProgressCallback &progress_;
};

MeasurementResult StationSession::Worker::measure(const MeasurementRequest &request,
                                                  const ProgressCallback &progress) {
    MeasurementResult result;
    result.request = request;
    result.startedUtc = nowUtc();
    // Every exit goes through here: status and code, then the analysis and status text, then the
    // detail or the library's text for a real error code, then the Done progress. Codes 0 and 1
    // and Ok or Refused get no library text, e.g. ScanFailed with code -5 reads "scan failed ("
    // plus statusText(-5) and ")".
    const auto finish = [&](MeasurementStatus status, int code, const std::string &detail = {}) {
        result.status = status;
        result.libraryCode = code;
        AnalyseResult(result);
        if (!detail.empty())
            result.statusText += ": " + detail;
        else if (status != MeasurementStatus::Ok && status != MeasurementStatus::Refused &&
                 code != 0 && code != 1)
            result.statusText += " (" + statusText(code) + ")";
        result.finishedUtc = nowUtc();
        if (progress) {
            MeasurementProgress done;
            done.stage = MeasurementProgress::Stage::Done;
            done.fraction = 1.0;
            progress(done);
        }
        return result;
    };
    // Copied before validation, so even a refused result records what was connected.
    result.libraryVersion = libraryVersion();
    result.module = moduleIdentity();
    result.laser = laserIdentity();
    result.refusal = ValidateRequest(request);
    if (result.refusal != RequestRefusal::None)
        return finish(MeasurementStatus::Refused, 0);
    if (!moduleConnected)
        return finish(MeasurementStatus::NotConnected, 0);
    // A default progress value marks the start for the callback.
    if (progress)
        progress(MeasurementProgress{});

    bool drivingSweep = false;
    // Driven only with a laser connected, the option on and a sweeping mode; a failed start ends
    // as LaserFailed before the module is touched.
    if (laserConnected && options_.driveLaserSweep && isSweepMode(request.mode)) {
        const CommandOutcome swept =
            startLaserSweep(request.startNm, request.stopNm, request.speedNmPerS);
        if (!swept.ok)
            return finish(MeasurementStatus::LaserFailed, swept.code, swept.text);
        drivingSweep = true;
    }
    Hooks hooks(*this, progress);
    // A module whose scan was stopped here still sweeps to its end (the stop is the
    // library's alone): a new scan waits for it rather than meet its late answer.
    hooks.wait(std::chrono::duration<double, std::milli>(moduleBusyUntil_ - Clock::now()).count());
    CycleOutcome outcome;
    if (cancel) {
        outcome.status = MeasurementStatus::Cancelled;
        outcome.libraryCode = 0;
    } else {
        const auto scanStarted = Clock::now();
        // The cycle gets the module's handle and a step mode derived from the laser's sweep
        // setting.
        MeasurementCycle cycle(library_, handle, stepModeFor(values_.SweepSettingCode));
        outcome = cycle.run(request, hooks, result);
        // Only sweep modes that ended Cancelled or TimedOut arm the busy time: the expected sweep
        // time (with averages in Device mode) plus the turnaround, counted from the scan's start.
        if (isSweepMode(request.mode) && (outcome.status == MeasurementStatus::Cancelled ||
                                          outcome.status == MeasurementStatus::TimedOut)) {
            const double sweepMs =
                expectedSweepMs(request.startNm, request.stopNm, request.speedNmPerS,
                                request.mode == MeasurementMode::Device ? request.averages : 1);
            moduleBusyUntil_ = scanStarted +
                               std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(sweepMs)) +
                               kModuleTurnAround;
        }
    }
    // Reached on every path after a successful start, including cancel and failure.
    if (drivingSweep)
        stopLaserSweep();
    // Only an Ok outcome can be analysed, so only then is the Analysing stage reported.
    if (progress && outcome.status == MeasurementStatus::Ok) {
        MeasurementProgress analysing;
        analysing.stage = MeasurementProgress::Stage::Analysing;
        analysing.fraction = 0.99;
        progress(analysing);
    }
    return finish(outcome.status, outcome.libraryCode);
}

void AnalyseResult(MeasurementResult &result) {
    result.statusText = MeasurementStatusName(result.status);
    // A refusal names its reason after the status name.
    if (result.status == MeasurementStatus::Refused)
        result.statusText += std::string(": ") + RequestRefusalText(result.refusal);
    // Power-meter readings and scans taken as a background get no channel analysis.
    if (result.status != MeasurementStatus::Ok ||
        result.request.mode == MeasurementMode::PowerMeter ||
        result.request.background == BackgroundHandling::TakeAsBackground)
        return;
    result.analysis = AnalyzeChannels(result.wavelengthNm, result.level, result.request.analysis);
}

const char *MeasurementStatusName(MeasurementStatus status) {
    switch (status) {
    case MeasurementStatus::Ok:
        return "ok";
    case MeasurementStatus::Refused:
        return "refused";
    case MeasurementStatus::NotConnected:
        return "not connected";
    case MeasurementStatus::LaserFailed:
        return "laser failed";
    case MeasurementStatus::StartFailed:
        return "scan not started";
    case MeasurementStatus::ScanFailed:
        return "scan failed";
    case MeasurementStatus::TimedOut:
        return "scan timed out";
    case MeasurementStatus::Cancelled:
        return "cancelled";
    case MeasurementStatus::FetchFailed:
        return "data fetch failed";
    case MeasurementStatus::NoData:
        return "no data";
    case MeasurementStatus::PointsRejected:
        return "point count rejected";
    case MeasurementStatus::BackgroundMissing:
        return "no background";
    case MeasurementStatus::BackgroundTooShort:
        return "background too short";
    case MeasurementStatus::PowerReadFailed:
        return "power reading failed";
    case MeasurementStatus::Busy:
        return "busy";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

// --- the session ---

StationSession::StationSession(SessionOptions options, QObject *parent) : QObject(parent) {
    // Registered so the signals can carry these types in queued connections across threads.
    qRegisterMetaType<MeasurementProgress>();
    qRegisterMetaType<MeasurementResult>();
    // The worker starts its thread in its own constructor.
    worker_ = std::make_unique<Worker>(std::move(options));
}

StationSession::~StationSession() {
    // Cancelling first lets a running measurement end; destroying the worker then queues shutDown
    // behind it and joins the thread.
    cancel();
    worker_.reset();
}

std::string StationSession::libraryVersion() {
    // Each plain call blocks until the worker has run it, in order with every other queued job.
    return worker_->call([this] { return worker_->libraryVersion(); });
}

std::string StationSession::statusText(int code) {
    return worker_->call([this, code] { return worker_->statusText(code); });
}

CommandOutcome StationSession::connectModule(int comNumber) {
    return worker_->call([this, comNumber] { return worker_->connectModule(comNumber); });
}

CommandOutcome StationSession::readModuleInfo(ModuleIdentity &identity) {
    // call blocks until the job has written identity, so the captured reference stays valid.
    return worker_->call([this, &identity] { return worker_->readModuleInfo(identity); });
}

void StationSession::releaseModule() {
    worker_->call([this] { worker_->releaseModule(); });
}

bool StationSession::moduleConnected() const {
    // Read straight from the atomic, without queuing behind a running measurement.
    return worker_->moduleConnected;
}

int StationSession::moduleHandle() const {
    return worker_->handle;
}

ModuleIdentity StationSession::moduleIdentity() const {
    return worker_->moduleIdentity();
}

CommandOutcome StationSession::connectLaser(int comNumber) {
    return worker_->call([this, comNumber] { return worker_->connectLaser(comNumber); });
}

void StationSession::disconnectLaser() {
    worker_->call([this] { worker_->disconnectLaser(); });
}

bool StationSession::laserConnected() const {
    return worker_->laserConnected;
}

LaserIdentity StationSession::laserIdentity() const {
    return worker_->laserIdentity();
}

CommandOutcome StationSession::laserOn() {
    return worker_->call([this] { return worker_->laserOn(); });
}

CommandOutcome StationSession::laserOff() {
    return worker_->call([this] { return worker_->laserOff(); });
}

CommandOutcome StationSession::readLaserInfo(LaserIdentity &identity) {
    return worker_->call([this, &identity] { return worker_->readLaserInfo(identity); });
}

CommandOutcome StationSession::startLaserSweep(int startNm, int stopNm, int speedNmPerS) {
    return worker_->call(
        [=, this] { return worker_->startLaserSweep(startNm, stopNm, speedNmPerS); });
}

CommandOutcome StationSession::stopLaserSweep() {
    return worker_->call([this] { return worker_->stopLaserSweep(); });
}

CommandOutcome StationSession::setLaserWavelength(double nm) {
    return worker_->call([this, nm] { return worker_->setLaserWavelength(nm); });
}

bool StationSession::discoverPorts(std::vector<PortFinding> &found, int highest) {
    return worker_->call(
        [this, &found, highest] { return worker_->discoverPorts(found, highest); });
}

MeasurementResult StationSession::measure(const MeasurementRequest &request,
                                          ProgressCallback progress) {
    bool idle = false;
    // Only one caller can claim the flag; any other gets a Busy result at once without touching
    // the worker.
    if (!worker_->measuring.compare_exchange_strong(idle, true)) {
        MeasurementResult busy;
        busy.request = request;
        busy.status = MeasurementStatus::Busy;
        busy.statusText = MeasurementStatusName(busy.status);
        busy.startedUtc = busy.finishedUtc = nowUtc();
        return busy;
    }
    // A cancel left over from an earlier run is cleared before this one is queued.
    worker_->cancel = false;
    MeasurementResult result =
        worker_->call([this, &request, &progress] { return worker_->measure(request, progress); });
    worker_->measuring = false;
    return result;
}

bool StationSession::startMeasurement(const MeasurementRequest &request) {
    bool idle = false;
    if (!worker_->measuring.compare_exchange_strong(idle, true))
        return false;
    worker_->cancel = false;
    // request is copied into the job because this call returns at once; both signals are emitted
    // on the worker thread.
    worker_->post([this, request] {
        const MeasurementResult result = worker_->measure(
            request, [this](const MeasurementProgress &progress) { emit progressed(progress); });
        // measuring is cleared before finished is emitted, so a slot can start the next
        // measurement.
        worker_->measuring = false;
        emit finished(result);
    });
    return true;
}

void StationSession::cancel() {
    // Has effect only while a measurement is claimed.
    if (worker_->measuring)
        worker_->cancel = true;
}

bool StationSession::measuring() const {
    return worker_->measuring;
}

} // namespace station
