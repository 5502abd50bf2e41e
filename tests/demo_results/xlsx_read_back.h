// Reads a workbook back with openpyxl (dump_xlsx.py): sheet names, widths, the last row
// holding a value and the given cells, as JSON. Needs DUMP_XLSX_SCRIPT and PYTHON3_PATH
// (xlsx_python.cmake).
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace kmrtest {

inline QJsonObject ReadWorkbookBack(const QString &file, const QStringList &cells) {
    QProcess python;
    python.start(PYTHON3_PATH, QStringList{DUMP_XLSX_SCRIPT, file} + cells);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << file.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace kmrtest
