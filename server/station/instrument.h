// The one station kmrd serves: the station core's session, the shared settings, the last
// result and the backgrounds, and who started the running measurement. Lives on the
// server's thread; the core runs the measurement on its own worker and reports back, and
// records are built and stored on the record writer's thread.
#pragma once

#include "instrument_settings.h"
#include "record_writer.h"
#include "result_store.h"
#include "results_settings.h"
#include "scpi/session.h"
#include "session/station_session.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kmrd {

class Instrument : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &line)>;

    Instrument(station::SessionOptions options, QString name, Log log, QObject *parent = nullptr);
    ~Instrument() override;

    // Cancels a measurement and waits up to kStoreStopWait for the queued records, logging
    // what is left. False when a record was still being stored: the writer's thread runs on
    // in the store's libraries, so the process must end without their exit handlers.
    bool shutDown();

    station::StationSession &station() { return *station_; }
    const QString &name() const { return name_; }
    void log(const QString &line) const { log_(line); }

    // Connections as the options or INSTrument commands ask; the port is remembered.
    station::CommandOutcome connectModule(int com);
    station::CommandOutcome connectLaser(int com);
    int moduleCom() const { return moduleCom_; }
    int laserCom() const { return laserCom_; }

    InstrumentSettings &settings() { return settings_; }
    Backgrounds &backgrounds() { return backgrounds_; }
    bool &takeReferenceNext() { return takeReference_; }

    // How long a stop waits for records still queued for the store.
    static constexpr std::chrono::seconds kStoreStopWait{10};

    // The results store: opened when storing is first turned on, then kept.
    void setResultsDatabase(std::string url) { dbUrl_ = std::move(url); }
    const ResultsSettings &results() const { return results_; }
    // Applies settings that passed CheckResults; turning storing on opens the store first.
    // 0, or the standard error code with a detail (then nothing changed).
    int setResults(ResultsSettings next, std::string *detail);
    // The record of the last sweep measurement: no id when it was not stored (storing off,
    // a background, a failed measurement or a failed store) or not yet stored, never an
    // older record's.
    const StoredRecord &lastStored() const { return lastStored_; }

    // Laser state as last set through this server (the laser reports none of it).
    bool emissionOn = false;
    bool sweeping = false;
    double laserWavelengthNm = 1550.0;

    bool measuring() const { return running_; }
    // What *OPC?, *WAI and *OPC wait for: a measurement running or a record not yet stored.
    // A power reading the session waits to collect is not held up by records.
    bool operationPendingFor(const scpi::Session *session) const;
    uint16_t operationCondition() const;
    // Texts of the library's codes, turned positive (4 is the library's -4).
    std::string deviceErrorText(int code) const;

    // Starts a measurement for a client. 0, or the standard error code with a detail.
    // forPowerQuery: a MEASure:POWer? that collects the reading with takePowerResult().
    int start(const station::MeasurementRequest &request, scpi::Session *by, std::string *detail,
              bool forPowerQuery = false);
    void abort();
    // The last sweep measurement (a failed one too: then it holds no data).
    const std::optional<station::MeasurementResult> &lastResult() const { return last_; }
    // A power reading a client asked for with MEASure:POWer? and has not yet collected.
    std::optional<station::MeasurementResult> takePowerResult(scpi::Session *by);
    bool powerPendingFor(scpi::Session *by) const { return powerBy_ == by && running_; }
    // The last power-meter reading, however it was started (FETCh:POWer?).
    std::optional<float> lastPowerDbm() const { return lastPowerDbm_; }
    void forget(scpi::Session *session);
    // *RST: stop a measurement, settings back to their defaults, reference off.
    void reset();
    // Queues the error a failed measurement gives (nothing for success or a cancel).
    void reportFailure(const station::MeasurementResult &result, scpi::Session *to);

signals:
    // A measurement started or ended: every client re-reads the condition.
    void operationChanged();

private:
    void finished(const station::MeasurementResult &result);
    // Queues the record of a finished sweep for the writer, with the settings it was
    // measured under; failures go to `to` when it is stored.
    void queueRecord(const station::MeasurementResult &result, scpi::Session *to);
    // The writer's outcomes: logged, and told to the clients unless kmrd is stopping.
    void recordsStored();
    void settle(const RecordOutcome &outcome, bool tellClients);

    struct QueuedRecord {
        uint64_t seq = 0;
        scpi::Session *by = nullptr; // nullptr once the client has gone
    };

    std::unique_ptr<station::StationSession> station_;
    QString name_;
    Log log_;
    int moduleCom_ = 0;
    int laserCom_ = 0;
    InstrumentSettings settings_;
    Backgrounds backgrounds_;
    bool takeReference_ = false;
    bool running_ = false;
    scpi::Session *startedBy_ = nullptr;
    scpi::Session *powerBy_ = nullptr;
    std::optional<station::MeasurementResult> last_;
    std::optional<station::MeasurementResult> power_;
    std::optional<float> lastPowerDbm_;
    std::map<int, std::string> codeTexts_;
    QString runningLabel_;
    std::string dbUrl_;
    ResultsSettings results_;
    std::unique_ptr<RecordWriter> writer_;
    bool shutDown_ = false;
    std::deque<QueuedRecord> queued_;
    uint64_t sweeps_ = 0; // sweep measurements ended; a record carries its sweep's number
    StoredRecord lastStored_;
};

// RESults: the DUT, the operator, the limits and storing each measurement.
void AddResultsCommands(scpi::CommandTree &tree, Instrument &instrument);

// The station's commands (*IDN?, *RST, *TST?, SYSTem, INSTrument, SOURce, SENSe, INITiate,
// ABORt, CALCulate, TRACe, MEASure) over this instrument.
void AddInstrumentCommands(scpi::CommandTree &tree, Instrument &instrument);

} // namespace kmrd
