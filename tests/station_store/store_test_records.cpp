#include "store_test_records.h"

#include "record_values.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace storetest {

using namespace station::production;
using station::store::MeasurementRecord;

namespace {

const char *kLimits = R"({"product": "DMX-100G-8", "channelCount": 8, "limits": [
    {"quantity": "insertionLossDb", "max": 2.0},
    {"quantity": "bandwidthNm", "levelDb": -0.5, "min": 0.2},
    {"quantity": "rippleDb", "max": 0.5},
    {"quantity": "offsetPm", "min": -20, "max": 20},
    {"quantity": "adjacentIsolationDb", "min": 25}]})";

} // namespace

MeasurementRecord MakeRecord(const std::string &dut, const std::string &op, int seed, int points) {
    MeasurementRecord r;
    r.station = "line-3/station-07";
    r.module = {"KMR-100", "SN-" + std::to_string(1000 + seed), "2.31", "KMR-100"};
    r.laser = "TLS-550 S/N 4711 fw 1.08";
    r.dut = dut;
    r.operatorName = op;
    r.startedUtc = "2026-12-13T04:" + std::string(seed % 60 < 10 ? "0" : "") +
                   std::to_string(seed % 60) + ":00.000Z";
    r.endedUtc = "2026-12-13T04:" + std::string(seed % 60 < 10 ? "0" : "") +
                 std::to_string(seed % 60) + ":02.500Z";
    r.mode = "device";
    r.settingsJson = R"({"startNm":1520,"stopNm":1570,"speed":100,"points":20001})";
    r.averages = 2;
    r.detectorChannel = 0;
    r.backgroundJson = R"({"takenUtc":"2026-12-13T04:00:00.000Z","kind":"thru"})";
    for (int i = 0; i < points; ++i) {
        r.wavelengthsNm.push_back(1520.0f + 0.0025f * static_cast<float>(i));
        r.levelsDb.push_back(-40.0f + static_cast<float>((i * 7 + seed) % 400) * 0.1f);
    }
    for (int c = 0; c < 8; ++c) {
        ChannelFigures f;
        f.peakLevelDb = -1.0 - 0.1 * c - 0.001 * seed;
        f.insertionLossDb = 1.1 + 0.1 * c + 0.001 * seed;
        f.peakNm = 1550.9 + 0.8 * c + 1e-6 * seed;
        f.centreNm = f.peakNm + 0.0001;
        f.centreTHz = 299792.458 / f.centreNm;
        f.leftNm = f.centreNm - 0.25;
        f.rightNm = f.centreNm + 0.25;
        f.gridTHz = 193.3 - 0.1 * c;
        f.offsetGHz = -0.005 * c;
        f.offsetPm = 0.04 * c + 0.01 * (seed % 3);
        f.rippleDb = 0.01 * (c + 1);
        f.adjacentIsolationDb = 30.0 + c;
        f.nonAdjacentIsolationDb = std::nan(""); // not measured
        f.notchDepthDb = std::nan("");
        for (double level : {-0.5, -1.0, -3.0, -20.0, -30.0}) {
            const bool found = level > -30.0 || c != 7;
            const double half = 0.2 + 0.05 * -level;
            f.widths.push_back({level, found, found ? f.centreNm - half : std::nan(""),
                                found ? f.centreNm + half : std::nan(""),
                                found ? 2 * half : std::nan("")});
        }
        r.channels.push_back(f);
    }
    r.limits = *ParseLimits(kLimits).limits;
    if (seed % 5 == 4)
        r.channels[3].insertionLossDb = 2.5; // every fifth fails
    r.verdict = Judge(*r.limits, r.channels);
    r.libraryVersion = "10.3";
    r.programVersion = "kmr 10.3";
    return r;
}

kmrtest::PostgresCluster &Cluster() {
    static std::unique_ptr<kmrtest::PostgresCluster> cluster;
    if (!cluster)
        cluster = std::make_unique<kmrtest::PostgresCluster>();
    return *cluster;
}

FreshDatabase::FreshDatabase(const std::string &kind) {
    char name[] = "/tmp/lumavo-store.XXXXXX";
    if (mkdtemp(name) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    folder = name;
    url = kind == "sqlite" ? folder + "/results.db" : Cluster().createDatabase();
}

FreshDatabase::~FreshDatabase() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace storetest
