/*
 * Connects the SCPI sessions to one measurement station. It starts a measurement for a client,
 * remembers which session started it, and routes the outcome back when the station's finished
 * signal reaches this object through the event loop. Sweep results can become store records
 * submitted to a RecordWriter, whose callback posts recordsStored back here. queued_ pairs each
 * record with its sweep number and session, so outcomes find their client and operations stay
 * pending until the records are stored. startedBy_, powerBy_ and queued_ hold raw session
 * pointers, which forget() clears when a session ends. Each state change emits operationChanged.
 */
#include "instrument.h"

#include "production_record.h"
#include "record_values.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <chrono>

namespace kmrd {

Instrument::Instrument(station::SessionOptions options, QString name, Log log, QObject *parent)
    : QObject(parent), station_(std::make_unique<station::StationSession>(std::move(options))),
      name_(std::move(name)), log_(std::move(log)) {
    // Queued, so finished always runs from this object's event loop and not inside the station's
    // emit.
    connect(station_.get(), &station::StationSession::finished, this, &Instrument::finished,
            Qt::QueuedConnection);
    // The texts are read once, before any measurement keeps the core's worker busy.
    for (int code = -1; code >= -64; --code)
        codeTexts_[code] = station_->statusText(code);
}

Instrument::~Instrument() {
    shutDown();
}

// Repeat calls return true at once. Outcomes are settled with tellClients false, so no session is
// told. The result is false only when a record may be half stored or the spool upload was still
// running.
bool Instrument::shutDown() {
    if (shutDown_)
        return true;
    shutDown_ = true;
    station_->cancel();
    if (!writer_)
        return true;
    if (!queued_.empty())
        log_(QStringLiteral("records queued for the store: %1; waiting up to %2 s")
                 .arg(queued_.size())
                 .arg(kStoreStopWait.count()));
    const RecordsLeft left = writer_->stop(kStoreStopWait);
    // The clients are gone: what was stored is only logged.
    for (const RecordOutcome &outcome : writer_->take())
        settle(outcome, false);
    for (const std::string &what : left.inProgress)
        log_(QStringLiteral("still storing when kmrd stopped, it may be missing: %1")
                 .arg(QString::fromStdString(what)));
    for (const std::string &what : left.notStarted)
        log_(QStringLiteral("measurement not stored, kmrd stopped: %1")
                 .arg(QString::fromStdString(what)));
    if (left.uploadingSpool)
        log_(QStringLiteral("the spool's upload was still running when kmrd stopped; what it did "
                            "not upload stays in the spool"));
    return left.inProgress.empty() && !left.uploadingSpool;
}

station::CommandOutcome Instrument::connectModule(int com) {
    // Kept even when the connection fails.
    moduleCom_ = com;
    station::CommandOutcome outcome = station_->connectModule(com);
    log_(QStringLiteral("module COM%1: %2").arg(com).arg(QString::fromStdString(outcome.text)));
    return outcome;
}

station::CommandOutcome Instrument::connectLaser(int com) {
    laserCom_ = com;
    station::CommandOutcome outcome = station_->connectLaser(com);
    // The laser state flags are cleared on every connection attempt, whatever its outcome.
    emissionOn = false;
    sweeping = false;
    log_(QStringLiteral("laser COM%1: %2").arg(com).arg(QString::fromStdString(outcome.text)));
    return outcome;
}

uint16_t Instrument::operationCondition() const {
    return running_ ? scpi::kOperMeasuring : 0;
}

std::string Instrument::deviceErrorText(int code) const {
    auto it = codeTexts_.find(-code);
    if (it != codeTexts_.end())
        return it->second;
    return "library code " + std::to_string(-code);
}

// Checks run in order: already running, no module, invalid request, station refusal. Each returns
// a nonzero code with detail set, and 0 means started. powerBy_ is set only for power queries,
// which makes finished keep the result for that session.
int Instrument::start(const station::MeasurementRequest &request, scpi::Session *by,
                      std::string *detail, bool forPowerQuery) {
    if (running_) {
        *detail = "a measurement is running";
        return scpi::err::kInitIgnored;
    }
    if (!station_->moduleConnected()) {
        *detail = "no module connected";
        return scpi::err::kHardwareMissing;
    }
    if (const station::RequestRefusal refusal = station::ValidateRequest(request);
        refusal != station::RequestRefusal::None) {
        *detail = station::RequestRefusalText(refusal);
        return scpi::err::kSettingsConflict;
    }
    if (!station_->startMeasurement(request)) {
        *detail = "a measurement is running";
        return scpi::err::kInitIgnored;
    }
    running_ = true;
    startedBy_ = by;
    powerBy_ = forPowerQuery ? by : nullptr;
    runningLabel_ = QString::fromStdString(by ? by->label() : std::string("kmrd"));
    emit operationChanged();
    return 0;
}

void Instrument::abort() {
    if (running_)
        station_->cancel();
}

// Cancels any run and restores default settings. backgrounds_ and the results settings are not
// touched.
void Instrument::reset() {
    abort();
    settings_ = InstrumentSettings{};
    takeReference_ = false;
}

// Pending while measuring, or while records wait to be stored. The exception is the session whose
// power result is ready, so its collection is not held up by other sessions' store jobs.
bool Instrument::operationPendingFor(const scpi::Session *session) const {
    if (running_)
        return true;
    return !queued_.empty() && !(powerBy_ != nullptr && powerBy_ == session && power_);
}

// Only the requesting session can collect, only after the run ended, and only once.
std::optional<station::MeasurementResult> Instrument::takePowerResult(scpi::Session *by) {
    if (powerBy_ != by || running_ || !power_)
        return std::nullopt;
    powerBy_ = nullptr;
    std::optional<station::MeasurementResult> r = std::move(power_);
    power_.reset();
    return r;
}

void Instrument::forget(scpi::Session *session) {
    if (startedBy_ == session)
        startedBy_ = nullptr;
    for (QueuedRecord &record : queued_)
        if (record.by == session)
            record.by = nullptr;
    if (powerBy_ == session) {
        powerBy_ = nullptr;
        power_.reset();
    }
}

// A negative library code becomes a positive device-specific code (-12 gives 12, whose text
// deviceErrorText finds). Other statuses map to standard codes, with kExecution for the rest.
// Cancelled runs, good runs and a null session report nothing.
void Instrument::reportFailure(const station::MeasurementResult &r, scpi::Session *to) {
    if (to == nullptr || r.ok() || r.status == station::MeasurementStatus::Cancelled)
        return;
    using S = station::MeasurementStatus;
    int code = scpi::err::kExecution;
    if (r.libraryCode < 0)
        code = -r.libraryCode; // the library's own code, as a device-specific error
    else if (r.status == S::NotConnected)
        code = scpi::err::kHardwareMissing;
    else if (r.status == S::Refused || r.status == S::BackgroundMissing ||
             r.status == S::BackgroundTooShort)
        code = scpi::err::kSettingsConflict;
    else if (r.status == S::Busy)
        code = scpi::err::kInitIgnored;
    else if (r.status == S::LaserFailed)
        code = -240;
    to->pushError(code, r.statusText);
}

void Instrument::finished(const station::MeasurementResult &result) {
    // Cleared first, so operationCondition already reads idle when sessions react to the emit at
    // the end.
    running_ = false;
    const double seconds =
        std::chrono::duration<double>(result.finishedUtc - result.startedUtc).count();
    QString what;
    if (result.request.mode == station::MeasurementMode::PowerMeter) {
        what = QStringLiteral("power meter at %1 nm").arg(result.request.powerMeterWavelengthNm);
    } else {
        what = QStringLiteral("%1 %2-%3 nm, %4 nm/s, %5 points, channel %6, background %7")
                   .arg(station::ModeName(result.request.mode))
                   .arg(result.request.startNm)
                   .arg(result.request.stopNm)
                   .arg(result.request.speedNmPerS)
                   .arg(result.request.points)
                   .arg(result.request.channel)
                   .arg(station::BackgroundName(result.request.background));
    }
    QString outcome = QString::fromStdString(result.statusText);
    if (result.ok() && result.analysis)
        outcome += QStringLiteral(", %1 channels").arg(result.analysis->channels.size());
    if (result.ok() && result.powerDbm)
        outcome += QStringLiteral(", %1 dBm").arg(static_cast<double>(*result.powerDbm));
    log_(QStringLiteral("measurement by %1: %2: %3 (%4 s)")
             .arg(runningLabel_, what, outcome)
             .arg(seconds, 0, 'f', 3));

    // Stored whether or not a session asked for the reading.
    if (result.request.mode == station::MeasurementMode::PowerMeter && result.ok() &&
        result.powerDbm)
        lastPowerDbm_ = *result.powerDbm;
    // A requester's power result is held for collection, and any error goes with it. Every other
    // run reports its failure to the starting session.
    if (result.request.mode == station::MeasurementMode::PowerMeter && powerBy_ != nullptr) {
        power_ = result; // the requester's MEASure:POWer? collects it (and its error)
    } else {
        reportFailure(result, startedBy_);
        if (result.ok() &&
            result.request.background == station::BackgroundHandling::TakeAsBackground) {
            // Channels count from 1: channel 1 fills backgrounds_[0].
            backgrounds_[static_cast<size_t>(result.request.channel - 1)] = result.background;
            takeReference_ = false;
        }
        if (result.request.mode != station::MeasurementMode::PowerMeter) {
            // sweeps_ counts spectral runs only and becomes the record's seq. lastStored_ is
            // cleared because the new sweep is not stored yet.
            ++sweeps_;
            lastStored_ = {};
            // Reference-taking sweeps are never stored.
            if (results_.storing && result.ok() &&
                result.request.background != station::BackgroundHandling::TakeAsBackground)
                queueRecord(result, startedBy_);
            last_ = result;
        }
    }
    // Cleared so a later run's outcome never reaches this session by mistake.
    startedBy_ = nullptr;
    emit operationChanged();
}

namespace {

// A DUT or an operator as one log line keeps it.
QString LogText(const std::string &text) {
    // Characters below 0x20 become spaces, so a name holding a newline still fits one log line.
    QString out = QString::fromStdString(text);
    for (QChar &ch : out)
        if (ch.unicode() < 0x20)
            ch = QLatin1Char(' ');
    return out;
}

} // namespace

// A refused setting leaves results_ unchanged. The store is opened only on the first request to
// store, and the writer stays afterwards even when storing is turned off.
int Instrument::setResults(ResultsSettings next, std::string *detail) {
    if (const ResultsRefusal refusal = CheckResults(next); refusal != ResultsRefusal::None) {
        *detail = ResultsRefusalText(refusal);
        return scpi::err::kSettingsConflict;
    }
    if (next.storing && !writer_) {
        std::string error;
        auto store =
            station::store::OpenResultStore(dbUrl_, error, {}, station::store::SpoolUpload::Later);
        if (!store) {
            *detail = "the results store cannot be opened: " + error;
            return scpi::err::kExecution;
        }
        writer_ = std::make_unique<RecordWriter>(std::move(store), [this] {
            // Only posts recordsStored to the event loop, so take() and settle always run in this
            // object's thread.
            QMetaObject::invokeMethod(this, &Instrument::recordsStored, Qt::QueuedConnection);
        });
        log_(QStringLiteral("results go to %1").arg(QString::fromStdString(writer_->where())));
    }
    results_ = std::move(next);
    return 0;
}

void Instrument::queueRecord(const station::MeasurementResult &result, scpi::Session *to) {
    namespace store = station::store;
    // The context is built from the results settings as they stand when the sweep ends.
    const station::MeasurementRequest &q = result.request;
    const bool reflection = q.analysis.direction == station::AnalysisDirection::Reflection;
    store::RecordContext context;
    context.station = name_.toStdString();
    context.dut = results_.dut;
    context.operatorName = results_.operatorName;
    context.mode = station::ModeName(q.mode);
    context.settingsJson =
        nlohmann::json{{"mode", context.mode},
                       {"startNm", q.startNm},
                       {"stopNm", q.stopNm},
                       {"speedNmPerS", q.speedNmPerS},
                       {"points", q.points},
                       {"averages", q.averages},
                       {"channel", q.channel},
                       {"direction", station::DirectionName(q.analysis.direction)},
                       {"gridGHz", results_.gridGHz},
                       {"demux", results_.demuxPort}}
            .dump();
    context.backgroundJson = q.background == station::BackgroundHandling::Remove
                                 ? nlohmann::json{{"source", "CALCulate:REFerence:TAKE"},
                                                  {"points", q.backgroundDb.size()}}
                                       .dump()
                                 : std::string("{}");
    context.programVersion = "kmrd " + QCoreApplication::applicationVersion().toStdString();
    context.kind = reflection ? station::production::SpectrumKind::Reflection
                              : station::production::SpectrumKind::Transmission;
    context.demuxPort = results_.demuxPort;
    context.gridGHz = results_.gridGHz;
    context.limits = results_.limits;

    RecordJob job;
    // The same seq goes into queued_, which is how settle finds the session.
    job.seq = sweeps_;
    job.what = QStringLiteral("measurement by %1 ended %2, DUT \"%3\", operator \"%4\"")
                   .arg(runningLabel_, QString::fromStdString(store::UtcText(result.finishedUtc)),
                        LogText(results_.dut), LogText(results_.operatorName))
                   .toStdString();
    // The record is built from copies: the settings may change before it is stored.
    job.store = [context = std::move(context),
                 result](store::ResultStore &resultStore) -> RecordOutcome {
        // A failed build or save returns stored false with the error. On success the outcome
        // carries the id, the verdict ("NONE" when the record has none) and a log line.
        RecordOutcome out;
        store::RecordBuild built = store::BuildRecord(context, result);
        if (!built.record) {
            out.error = built.error;
            return out;
        }
        const store::SaveOutcome saved = resultStore.save(*built.record);
        if (!saved.ok) {
            out.error = "the measurement could not be stored: " + saved.error;
            return out;
        }
        out.stored = true;
        out.id = saved.id;
        out.verdict = built.record->verdict
                          ? station::production::PassText(built.record->verdict->pass)
                          : "NONE";
        out.log =
            QStringLiteral("stored %1: DUT \"%2\", operator \"%3\", %4 channels, verdict %5, %6%7")
                .arg(QString::fromStdString(saved.id), LogText(context.dut),
                     LogText(context.operatorName))
                .arg(built.record->channels.size())
                .arg(QString::fromStdString(out.verdict),
                     QString::fromStdString(resultStore.where()),
                     saved.spooled ? QStringLiteral(" (spooled: the server is away)") : QString())
                .toStdString();
        return out;
    };
    // The entry keeps the seq and the session that started the sweep. A null session means nobody
    // is told of a failure.
    queued_.push_back({job.seq, to});
    writer_->submit(std::move(job));
}

void Instrument::recordsStored() {
    for (const RecordOutcome &outcome : writer_->take())
        settle(outcome, true);
    emit operationChanged();
}

// Drops every entry up to outcome.seq, with older entries lacking an outcome dropped silently.
// With queued seqs 3, 4 and 5 and outcome 4, entries 3 and 4 go and by comes from 4.
void Instrument::settle(const RecordOutcome &outcome, bool tellClients) {
    scpi::Session *by = nullptr;
    // Outcomes come in the order the records were queued.
    while (!queued_.empty() && queued_.front().seq <= outcome.seq) {
        if (queued_.front().seq == outcome.seq)
            by = queued_.front().by;
        queued_.pop_front();
    }
    if (!outcome.stored) {
        log_(QStringLiteral("measurement not stored: %1")
                 .arg(QString::fromStdString(outcome.error)));
        // Only a session still known, and only when clients are to be told.
        if (tellClients && by)
            by->pushError(scpi::err::kExecution, outcome.error);
        return;
    }
    log_(QString::fromStdString(outcome.log));
    // A newer sweep has ended meanwhile: this record is no longer the last one.
    if (outcome.seq == sweeps_)
        lastStored_ = {outcome.id, outcome.verdict};
}

} // namespace kmrd
