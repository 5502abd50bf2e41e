// Every text the laser link writes into the message area, in both languages
// (languageMode 1 English, 2 Chinese).
#pragma once

#include "laser/tls_fields.h"

#include <QString>

namespace station {

// The status report for a four-digit code ("0001", "0002", "0009", anything else).
QString TlsErrorReport(const QString &code, int languageMode);
QString TlsTimeoutReport(int languageMode);
QString WavelengthOutOfRangeText(int languageMode);
// Why an entered value was refused before sending (text is what the operator entered).
QString FieldRefusedText(FieldProblem problem, const QString &text, bool isSpeed, int languageMode);
QString MalformedFrameText(int languageMode);
// The laser's port is closed (it failed during a read, or was never opened).
QString LaserPortClosedText(int languageMode);
QString LaserStateText(int stateCode, int languageMode);

inline const QString kWarningTitle = QStringLiteral(" Warning ");
inline const QString kWavelengthSettingFailed = QStringLiteral(" Wavelength setting failed!");

} // namespace station
