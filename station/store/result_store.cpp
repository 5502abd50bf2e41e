/*
 * Builds the results store from a database URL: a plain SQLite file store, or a spooling store
 * that writes to a PostgreSQL server and falls back to a local SQLite spool. Both sides are
 * SqlResultStore, which forwards each call to the shared record SQL over its one connection. The
 * spooling store drains the spool oldest first, writes straight to the server only when that drain
 * succeeded and nothing waits, and otherwise appends to the spool; reads go to the server alone.
 */
#include "result_store.h"

#include "migrations.h"
#include "postgres_connection.h"
#include "record_sql.h"
#include "record_values.h"
#include "sqlite_connection.h"

#include <cstdlib>

namespace station::store {

namespace {

bool IsServerUrl(const std::string &url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

// A URL without its password, for messages.
std::string Redacted(const std::string &url) {
    const size_t scheme = url.find("://");
    const size_t at = url.find('@');
    if (scheme == std::string::npos || at == std::string::npos)
        return url;
    const size_t colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon) + ":***" + url.substr(at);
}

// The record is taken by value so a missing id can be filled in before the transaction, letting
// the outcome name it even when storing fails; AlreadyStored counts as success and commits.
SaveOutcome Save(SqlConnection &db, MeasurementRecord record) {
    SaveOutcome out;
    if (record.id.empty())
        record.id = NewUuid();
    out.id = record.id;
    SaveResult result = SaveResult::Failed;
    const bool committed = InTransaction(db, [&] {
        result = InsertRecord(db, record);
        return result != SaveResult::Failed;
    });
    out.ok = committed;
    if (!committed)
        out.error = db.error();
    return out;
}

// One database, either kind.
class SqlResultStore : public ResultStore {
public:
    SqlResultStore(std::unique_ptr<SqlConnection> db, std::string where)
        : db_(std::move(db)), where_(std::move(where)) {}

    SaveOutcome save(const MeasurementRecord &record) override { return Save(*db_, record); }
    bool list(const ListFilter &f, std::vector<MeasurementSummary> &out,
              std::string &error) override {
        return SelectSummaries(*db_, f, out, error);
    }
    std::optional<MeasurementRecord> load(const std::string &id, std::string &error) override {
        return SelectRecord(*db_, id, error);
    }
    bool stats(const StatsFilter &f, SeriesStats &out, std::string &error) override {
        return SelectStats(*db_, f, out, error);
    }
    std::string where() const override { return where_; }

    SqlConnection &db() { return *db_; }

private:
    std::unique_ptr<SqlConnection> db_;
    std::string where_;
};

// A server with a local spool: a measurement the server cannot take waits in the spool, and
// the spool is emptied in the order it was filled, before anything newer goes up. A record
// goes up and leaves the spool in two steps; if the second is lost, the next upload finds
// the id on the server and only removes it from the spool: never stored twice.
class SpoolingStore : public ResultStore {
public:
    SpoolingStore(std::string url, std::unique_ptr<SqlResultStore> spool)
        : url_(std::move(url)), spool_(std::move(spool)) {}

    SaveOutcome save(const MeasurementRecord &given) override {
        // The id is fixed here, once, so the server or the spool gets the same id and a later
        // upload of a spooled copy is recognised as already stored.
        MeasurementRecord record = given;
        if (record.id.empty())
            record.id = NewUuid();
        std::string why;
        const long uploaded = flush(why);
        // Going straight up only after a complete flush keeps the server's order equal to save
        // order; uploaded is -1 when the server is away or any spooled record failed to go up.
        if (uploaded >= 0 && spoolEmpty()) {
            SaveOutcome out = Save(server_->db(), record);
            out.uploaded = uploaded;
            if (out.ok)
                return out;
            why = out.error;
        }
        SaveOutcome out = spool_->save(record);
        out.uploaded = std::max(uploaded, 0L);
        if (!out.ok) {
            out.error =
                "neither the server (" + why + ") nor the spool took the measurement: " + out.error;
            return out;
        }
        out.spooled = true;
        // A spooled save still succeeds; why holds the flush's or server's failure, and is empty
        // when only a waiting spool kept the record from the server.
        out.error = why;
        return out;
    }

    long flush(std::string &error) override {
        if (!connected(error))
            return -1;
        std::vector<std::string> ids;
        if (!SelectIdsInStoredOrder(spool_->db(), ids, error))
            return -1;
        long uploaded = 0;
        // The loop stops at the first failure and leaves that record and all later ones in the
        // spool, so the next flush resumes in the same order.
        for (const std::string &id : ids) {
            const auto record = spool_->load(id, error);
            if (!record)
                return -1;
            const SaveOutcome up = Save(server_->db(), *record);
            if (!up.ok) {
                error = up.error;
                return -1;
            }
            // Upload and removal are separate transactions; a record that went up but stayed in
            // the spool meets AlreadyStored on the next flush and is then removed.
            if (!DeleteRecord(spool_->db(), id)) {
                error = "uploaded, but cannot take it off the spool: " + spool_->db().error();
                return -1;
            }
            ++uploaded;
        }
        return uploaded;
    }

    long pending() override {
        std::vector<std::string> ids;
        std::string error;
        // A failed query is not reported here and reads as an empty spool.
        SelectIdsInStoredOrder(spool_->db(), ids, error);
        return static_cast<long>(ids.size());
    }

    bool list(const ListFilter &f, std::vector<MeasurementSummary> &out,
              std::string &error) override {
        // Spooled measurements do not appear in reads until they are uploaded.
        return connected(error) && server_->list(f, out, error);
    }
    std::optional<MeasurementRecord> load(const std::string &id, std::string &error) override {
        if (!connected(error))
            return std::nullopt;
        return server_->load(id, error);
    }
    bool stats(const StatsFilter &f, SeriesStats &out, std::string &error) override {
        return connected(error) && server_->stats(f, out, error);
    }
    std::string where() const override { return "PostgreSQL " + Redacted(url_); }

private:
    bool spoolEmpty() { return pending() == 0; }

    // Connected and migrated; links again after a loss.
    bool connected(std::string &error) {
        // An existing link is reused or relinked in place; only when both fail is a new connection
        // opened and migrated, replacing the old store.
        if (server_ && !server_->db().lost())
            return true;
        if (server_ && server_->db().reconnect())
            return true;
        auto conn = PostgresConnection::open(url_, error);
        if (!conn)
            return false;
        if (!Migrate(*conn, error))
            return false;
        server_ = std::make_unique<SqlResultStore>(std::move(conn), where());
        return true;
    }

    std::string url_;
    std::unique_ptr<SqlResultStore> spool_;
    std::unique_ptr<SqlResultStore> server_;
};

std::string DataFolder() {
    // An empty XDG_DATA_HOME counts as unset, and with no HOME the folder falls under the current
    // directory.
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg)
        return std::string(xdg) + "/lumavo";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/lumavo";
}

std::unique_ptr<SqlResultStore> OpenSqlite(const std::string &path, std::string &error) {
    auto conn = SqliteConnection::open(path, error);
    if (!conn)
        return nullptr;
    if (!Migrate(*conn, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    return std::make_unique<SqlResultStore>(std::move(conn), "SQLite " + path);
}

} // namespace

std::string DefaultDatabasePath() {
    return DataFolder() + "/results.db";
}

std::string DefaultSpoolPath() {
    return DataFolder() + "/spool.db";
}

std::unique_ptr<ResultStore> OpenResultStore(const std::string &given, std::string &error,
                                             const std::string &spoolPath, SpoolUpload upload) {
    // The URL comes from the argument, else a non-empty LUMAVO_DB, else the default file; a server
    // URL gets a spool, and anything else is treated as SQLite.
    std::string url = given;
    if (url.empty()) {
        const char *env = std::getenv("LUMAVO_DB");
        url = env && *env ? env : DefaultDatabasePath();
    }
    if (IsServerUrl(url)) {
        auto spool = OpenSqlite(spoolPath.empty() ? DefaultSpoolPath() : spoolPath, error);
        if (!spool)
            return nullptr;
        auto store = std::make_unique<SpoolingStore>(url, std::move(spool));
        // With AtOpen the opening pays any connect time-out of an absent server; the flush's
        // result is discarded and the store opens anyway.
        if (upload == SpoolUpload::AtOpen) {
            std::string away;
            store->flush(away); // a server that is away now is not an error: it spools
        }
        return store;
    }
    // "sqlite:" is seven characters; what remains must not carry another scheme, so only a plain
    // path reaches OpenSqlite.
    if (url.rfind("sqlite:", 0) == 0)
        url = url.substr(7);
    if (url.find("://") != std::string::npos) {
        error = "unknown database URL '" + Redacted(url) +
                "': give postgresql://..., sqlite:PATH or a file path";
        return nullptr;
    }
    return OpenSqlite(url, error);
}

} // namespace station::store
