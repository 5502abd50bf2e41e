/*
 * Builds save-time stamps with strftime into a 32-byte buffer, enough for the pattern's 15
 * characters, and reads the local time with the POSIX localtime_r.
 */
#include "results/save_names.h"

namespace kmrdemo {

std::string saveTimeStamp(const std::tm &local) {
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &local);
    return buf;
}

std::string repeatResultsFileName(const std::tm &local) {
    return "KMR_Test_" + saveTimeStamp(local) + ".txt";
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace kmrdemo
