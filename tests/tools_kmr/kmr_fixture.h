// The real kmr program against a kmrsim of its own: run a command, read its files, and
// hold channel rows against the simulator's truth.
#pragma once

#include "child_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kmrtest {

inline CommandResult Kmr(const std::string &comDir, std::vector<std::string> args,
                         std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::vector<std::string> argv{KMR_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, {"KMR_COM_DIR=" + comDir}, limit);
}

inline CommandResult KmrsimCtl(const std::string &comDir, std::vector<std::string> words) {
    std::vector<std::string> argv{KMRSIM_BIN, "ctl", "--com-dir", comDir};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunCommand(argv, {}, std::chrono::seconds(10));
}

inline std::string ReadText(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline size_t LineCount(const std::string &text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Files in a folder (kmr's temporary names included), to prove nothing was left behind.
inline std::vector<std::string> FilesIn(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every truth channel has one measured row within the limits (centre 2 pm, bandwidth 3 pm,
// level 0.05 dB), and there are no other rows.
inline void ExpectChannelsMatchTruth(const nlohmann::json &rows, const nlohmann::json &truth) {
    ASSERT_TRUE(rows.is_array()) << rows.dump();
    ASSERT_EQ(rows.size(), truth["channels"].size()) << rows.dump();
    for (const auto &t : truth["channels"]) {
        const double centre = t["centreNm"];
        SCOPED_TRACE("truth channel at " + std::to_string(centre) + " nm");
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const nlohmann::json &r) {
            return std::abs(r["centre_nm"].get<double>() - centre) < 0.2;
        });
        ASSERT_NE(row, rows.end());
        EXPECT_NEAR((*row)["centre_nm"].get<double>(), centre, 0.002);
        EXPECT_NEAR((*row)["bandwidth_nm"].get<double>(), t["bandwidthNm"].get<double>(), 0.003);
        EXPECT_NEAR((*row)["level_db"].get<double>(), t["levelDb"].get<double>(), 0.05);
    }
}

} // namespace kmrtest
