// File names of saved results: a time stamp "yyyymmdd_hhmmss" of the moment of saving.
#pragma once

#include <ctime>
#include <string>

namespace kmrdemo {

std::string saveTimeStamp(const std::tm &local);

// Defined once, in save_names.cpp: a second definition elsewhere fails the link.
std::string repeatResultsFileName(const std::tm &local);
inline std::string analysisWorkbookName(const std::tm &local) {
    return "KMR_Test_" + saveTimeStamp(local) + ".xlsx";
}
inline std::string spectrumWorkbookName(const std::tm &local) {
    return "KMR_Spectrum_" + saveTimeStamp(local) + ".xlsx";
}

// The current local time, for the names above.
std::tm localNow();

inline std::string plotPictureName(const std::tm &local) {
    return "KMR_Plot_" + saveTimeStamp(local) + ".png";
}

} // namespace kmrdemo
