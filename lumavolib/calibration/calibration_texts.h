// Message texts of the calibration load and the range check, exactly as operators and
// callers know them.
#pragma once

namespace lumavo {

// StoreCalibrationPage passes this to Fail when the CRC recomputed over the completed store
// differs from the store's last two bytes.
inline constexpr char kCrcErrorText[] = "Failed to Load Lumavo Calibration Table [CRC Error].";
// Shown as a warning box when the model needs an external clock and no .fclk table is loaded yet.
// The file chooser opens right after it.
inline constexpr char kExternalClockPrompt[] =
    "Current KMR module uses external Frequency Clock.\nPlease connect an external Frequency "
    "Clock signal, and \nLoad correct Frequency calibration table.\nOtherwise, KMR will not "
    "work.";
// Reported when that chooser load returns 0. StoreCalibrationPage then returns 0 as well.
inline constexpr char kFclkLoadFailedText[] =
    "Failed to load Frequency Cal.Table.\nCan't start measurement.\n";
// Shown for a short header, wrong format words, a line count outside the accepted range, short
// line data or a non-finite wavelength, but not when the file fails to open.
inline constexpr char kWrongFclkFileText[] =
    "Wrong File for F-Clock Cal.Table.\nPlease open correct F-Clock Cal.Table file.";
// The wrong-file box carries the library's own name as its title, not "Lumavo Error".
inline constexpr char kApplicationTitle[] = "LumavoLib";
inline constexpr char kFclkFilter[] = "KMR FCLK-Table (*.fclk)|*.fclk;|All Files (*.*)|*.*||";
inline constexpr char kFclkInitialName[] = "*.fclk";

// Each of the four range warnings is a format with exactly two %d, filled by Warn with the
// calibrated bound first and the requested bound second.
inline constexpr char kFclkStartWarning[] =
    "Cal.Frequency-Clock StartWL [%d nm]\n is high than TLS scan StartWL [%d nm].\n\nIt can "
    "cause larger measurement error.\nPlease set correct TLS scan WL range.";
inline constexpr char kFclkStopWarning[] =
    "Cal.Frequency-Clock StopWL [%d nm]\n is lower than TLS scan StopWL [%d nm].\n\nIt can "
    "cause larger measurement error.\nPlease set correct TLS scan WL range.";
inline constexpr char kPowerRefStartWarning[] =
    "Cal.Power-Ref StartWL [%d nm]\n is higher than TLS scan StartWL [%d nm].\n\nIt can cause "
    "larger measurement error.\nPlease set correct TLS scan WL range.";
inline constexpr char kPowerRefStopWarning[] =
    "Cal.Power-Ref StopWL [%d nm]\n is lower than TLS scan StopWL [%d nm].\n\nIt can cause "
    "larger measurement error.\nPlease set correct TLS scan WL range.";

} // namespace lumavo
