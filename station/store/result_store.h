// The results store: one small interface, two backends. A SQLite file by default
// ($XDG_DATA_HOME/lumavo/results.db), or a PostgreSQL server (postgresql://... given with
// --db or LUMAVO_DB) for many stations, with a local SQLite spool for when it is away.
#pragma once

#include "measurement_record.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace station::store {

struct SaveOutcome {
    bool ok = false;
    bool spooled = false; // kept locally; uploaded when the server answers again
    long uploaded = 0;    // spooled measurements that went up before this one
    std::string id;       // the record's id (made when it had none)
    std::string error;
};

class ResultStore {
public:
    virtual ~ResultStore() = default;
    // Stores the whole record in one transaction, or nothing of it.
    virtual SaveOutcome save(const MeasurementRecord &record) = 0;
    virtual bool list(const ListFilter &filter, std::vector<MeasurementSummary> &out,
                      std::string &error) = 0;
    // Nullopt with error empty: no such id.
    virtual std::optional<MeasurementRecord> load(const std::string &id, std::string &error) = 0;
    virtual bool stats(const StatsFilter &filter, SeriesStats &out, std::string &error) = 0;
    // Measurements waiting in the spool (0 for a SQLite store).
    virtual long pending() { return 0; }
    // Uploads what waits in the spool; the count uploaded, or -1 when the server is away.
    virtual long flush(std::string &) { return 0; }
    // Where the results go, for messages ("SQLite /path", "PostgreSQL host/db").
    virtual std::string where() const = 0;
};

// $XDG_DATA_HOME/lumavo/results.db (XDG_DATA_HOME defaults to ~/.local/share).
std::string DefaultDatabasePath();
// The spool beside it: $XDG_DATA_HOME/lumavo/spool.db.
std::string DefaultSpoolPath();

// When a server's store first uploads its spool: while it opens, or at the first save or
// flush (a server that does not answer costs a connect time-out, which a caller that must
// answer others at once spends on another thread).
enum class SpoolUpload { AtOpen, Later };

// url: "postgresql://..." or "postgres://..." for a server, "sqlite:PATH" or a path for a
// file, empty for LUMAVO_DB or else the default file. spoolPath empty: the default spool.
// Nullptr with error set when it cannot be opened; a server that does not answer is not
// an error (measurements are spooled).
std::unique_ptr<ResultStore> OpenResultStore(const std::string &url, std::string &error,
                                             const std::string &spoolPath = "",
                                             SpoolUpload upload = SpoolUpload::AtOpen);

} // namespace station::store
