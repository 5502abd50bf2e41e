// A measurement record in and out of the results tables, written once for both databases.
#pragma once

#include "measurement_record.h"
#include "sql_connection.h"

#include <optional>
#include <string>
#include <vector>

namespace station::store {

enum class SaveResult { Stored, AlreadyStored, Failed };

// Inserts the record and all its rows; call inside a transaction. A record whose id is
// already stored is left as it is (AlreadyStored): an upload that is repeated after a
// failure stores nothing twice.
SaveResult InsertRecord(SqlConnection &db, const MeasurementRecord &record);

// Nullopt with error empty when there is no such id; error set when the query failed.
std::optional<MeasurementRecord> SelectRecord(SqlConnection &db, const std::string &id,
                                              std::string &error);

bool SelectSummaries(SqlConnection &db, const ListFilter &filter,
                     std::vector<MeasurementSummary> &out, std::string &error);

bool SelectStats(SqlConnection &db, const StatsFilter &filter, SeriesStats &out,
                 std::string &error);

// Ids in the order they were stored (SQLite only: the spool's queue).
bool SelectIdsInStoredOrder(SqlConnection &db, std::vector<std::string> &ids, std::string &error);
bool DeleteRecord(SqlConnection &db, const std::string &id);

} // namespace station::store
