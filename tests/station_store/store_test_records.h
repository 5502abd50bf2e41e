// Records and databases for the store's tests and benchmarks: a full measurement (20,001
// float32 points, eight channels with every figure, limits and verdicts), and a fresh
// database of either kind.
#pragma once

#include "postgres_cluster.h"
#include "result_store.h"

#include <memory>
#include <string>

namespace storetest {

station::store::MeasurementRecord MakeRecord(const std::string &dut, const std::string &op,
                                             int seed, int points = 20001);

// The PostgreSQL cluster of this test program, started on first use.
kmrtest::PostgresCluster &Cluster();

// A fresh empty database: "sqlite" (a file in a new temporary folder) or "postgresql".
struct FreshDatabase {
    std::string url;
    std::string folder; // temporary folder (SQLite file, spool); removed by the destructor
    explicit FreshDatabase(const std::string &kind);
    ~FreshDatabase();
    std::string spool() const { return folder + "/spool.db"; }
};

} // namespace storetest
