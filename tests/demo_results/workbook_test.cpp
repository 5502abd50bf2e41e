/*
 * Checks the two Excel workbooks the results code writes by reading each one back through
 * kmrtest::ReadWorkbookBack. That helper returns JSON holding the sheet names, the column widths,
 * the last row with a value, and the requested cells with their value, number format, font, size
 * and alignment. cell, expectCourier and expectWidth are small accessors over that JSON. The tests
 * cover the channel table, a table with no channels, a full spectrum, the header chosen by
 * SpectrumMode, and failed saves that must leave no ".saving" file behind.
 */
#include "results/result_workbooks.h"
#include "xlsx_read_back.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace kmrdemo {
namespace {

// A cell missing from the JSON gives an empty object, so its "value" reads as null; the tests use
// this to check that a cell is blank.
QJsonObject cell(const QJsonObject &book, const char *ref) {
    return book["cells"].toObject()[ref].toObject();
}

void expectCourier(const QJsonObject &c, bool centred, const char *ref) {
    EXPECT_EQ(c["font"].toString(), "Courier New") << ref;
    EXPECT_EQ(c["size"].toDouble(), 12.0) << ref;
    // An empty alignment string means the cell has no horizontal alignment set.
    EXPECT_EQ(c["align"].toString(), centred ? "center" : "") << ref;
}

void expectWidth(const QJsonObject &book, const char *column, double width) {
    // Excel stores a width with its cell padding added (8 shows as 8.7109375).
    const double stored = book["widths"].toObject()[column].toDouble();
    // The stored width must lie in [width, width + 1), which allows for the padding Excel adds.
    EXPECT_GE(stored, width) << column;
    EXPECT_LT(stored, width + 1) << column;
}

TEST(AnalysisWorkbook, HoldsTheChannelTableWithTheSkippedRowsAsZerosAtTheEnd) {
    QTemporaryDir dir;
    const QString file = dir.filePath("KMR_Test.xlsx");
    // The all-zero second channel is the skipped one. Rows 2 and 3 take channels 1 and 3, numbered
    // 1 and 2, and the zero channel goes last, in row 4.
    const ChannelResults r = {
        {1550.12345f, 0.40049f, -2.3456f}, {0.0f, 0.0f, 0.0f}, {1551.5f, 0.38f, -3.0f}};
    const SaveStatus s = SaveAnalysisWorkbook(file.toStdString(), r, 3);
    ASSERT_TRUE(s.ok) << s.message;
    // The workbook is first written to a ".saving" file and then renamed, so a successful save
    // must leave no such file.
    EXPECT_FALSE(QFile::exists(file + ".saving"));
    const QJsonObject book =
        kmrtest::ReadWorkbookBack(file, {"A1", "B1", "C1", "D1", "E1", "A2", "B2", "C2", "D2", "E2",
                                         "A3", "B3", "A4", "B4", "E4", "A5", "E10000"});
    EXPECT_EQ(book["sheets"].toArray().size(), 1);
    EXPECT_EQ(book["sheets"].toArray()[0].toString(), "KMRData");
    const char *header[] = {" # ", "Center WL (nm)", "Center FQ (THz)", " Bandwidth (nm)",
                            "Insertion Loss (dB)"};
    const char *refs[] = {"A1", "B1", "C1", "D1", "E1"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cell(book, refs[i])["value"].toString(), header[i]);
        expectCourier(cell(book, refs[i]), true, refs[i]);
    }
    EXPECT_EQ(cell(book, "A2")["value"].toDouble(), 1.0);
    EXPECT_EQ(cell(book, "A2")["format"].toString(), "0");
    // Values are rounded to three decimals before they are stored. 1550.12345 becomes 1550.123,
    // 0.40049 becomes 0.4, and -2.3456 becomes -2.346.
    EXPECT_EQ(cell(book, "B2")["value"].toDouble(), 1550.123);
    EXPECT_EQ(cell(book, "B2")["format"].toString(), "0.000");
    // 193.399 matches 299792.458 / 1550.123 rounded to three decimals, so the frequency agrees
    // with the rounded wavelength.
    EXPECT_EQ(cell(book, "C2")["value"].toDouble(), 193.399);
    EXPECT_EQ(cell(book, "D2")["value"].toDouble(), 0.4);
    EXPECT_EQ(cell(book, "E2")["value"].toDouble(), -2.346);
    expectCourier(cell(book, "E2"), true, "E2");
    EXPECT_EQ(cell(book, "A3")["value"].toDouble(), 2.0);
    EXPECT_EQ(cell(book, "B3")["value"].toDouble(), 1551.5);
    // The skipped channel leaves its row at the end, as zeros.
    for (const char *ref : {"A4", "B4", "E4"}) {
        EXPECT_TRUE(cell(book, ref)["value"].isDouble()) << ref;
        EXPECT_EQ(cell(book, ref)["value"].toDouble(), 0.0) << ref;
    }
    EXPECT_TRUE(cell(book, "A5")["value"].isNull());
    // Row 4 is the last row with a value: one header row plus three channel rows.
    EXPECT_EQ(book["last_value_row"].toInt(), 4);
    expectCourier(cell(book, "E10000"), true, "E10000"); // the formatted block A1:E10000
    const std::pair<const char *, double> widths[] = {
        {"A", 8}, {"B", 20}, {"C", 20}, {"D", 20}, {"E", 25}};
    for (const auto &[column, width] : widths)
        expectWidth(book, column, width);
}

TEST(AnalysisWorkbook, NoChannelsGiveTheHeaderRowOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath("none.xlsx");
    // A count of 0 writes only the header, even though the results hold a channel.
    ASSERT_TRUE(SaveAnalysisWorkbook(file.toStdString(), {{1550.0f, 0.4f, -1.0f}}, 0).ok);
    const QJsonObject book = kmrtest::ReadWorkbookBack(file, {"A1", "A2"});
    EXPECT_EQ(cell(book, "A1")["value"].toString(), " # ");
    EXPECT_TRUE(cell(book, "A2")["value"].isNull());
    EXPECT_EQ(book["last_value_row"].toInt(), 1);
}

TEST(SpectrumWorkbook, AFullSpectrumFillsRows2To20002) {
    std::vector<float> w, p;
    for (int i = 0; i < 20001; ++i) {
        // Steps of 0.004 nm over 20001 points run from 1520 to 1520 + 0.004 × 20000 = 1600 nm. The
        // power repeats every 100 points, so points 0 and 20000 both round to -1.2346 at four
        // decimals.
        w.push_back(1520.0f + 0.004f * float(i));
        p.push_back(-1.234567f - 0.0001f * float(i % 100));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("KMR_Spectrum.xlsx");
    const SaveStatus s = SaveSpectrumWorkbook(file.toStdString(), w, p, SpectrumMode::DeviceLoss);
    ASSERT_TRUE(s.ok) << s.message;
    const QJsonObject book = kmrtest::ReadWorkbookBack(
        file, {"A1", "B1", "A2", "B2", "A20002", "B20002", "A20003", "C5", "D20002"});
    EXPECT_EQ(book["sheets"].toArray()[0].toString(), "Spectrum");
    EXPECT_EQ(cell(book, "A1")["value"].toString(), "WL (nm)");
    EXPECT_EQ(cell(book, "B1")["value"].toString(), " IL (dB)");
    EXPECT_EQ(cell(book, "A2")["value"].toDouble(), 1520.0);
    EXPECT_EQ(cell(book, "B2")["value"].toDouble(), -1.2346);
    EXPECT_EQ(cell(book, "B2")["format"].toString(), "0.0000");
    EXPECT_EQ(cell(book, "A20002")["value"].toDouble(), 1600.0);
    EXPECT_EQ(cell(book, "B20002")["value"].toDouble(), -1.2346);
    EXPECT_TRUE(cell(book, "A20003")["value"].isNull());
    EXPECT_EQ(book["last_value_row"].toInt(), 20002);
    expectCourier(cell(book, "A20002"), true, "A20002");
    expectCourier(cell(book, "C5"), false, "C5"); // A1:D20002 font, only A:B centred
    expectCourier(cell(book, "D20002"), false, "D20002");
    expectWidth(book, "A", 15);
    expectWidth(book, "B", 20);
}

TEST(SpectrumWorkbook, LaserSpectrumHeaderNamesPower) {
    // Two points fill rows 2 and 3, so row 4 must stay empty.
    const std::vector<float> w = {1550.0f, 1550.1f}, p = {-3.0f, -3.1f};
    QTemporaryDir dir;
    const QString file = dir.filePath("laser.xlsx");
    ASSERT_TRUE(SaveSpectrumWorkbook(file.toStdString(), w, p, SpectrumMode::LaserPower).ok);
    const QJsonObject book = kmrtest::ReadWorkbookBack(file, {"B1", "B3", "A4"});
    EXPECT_EQ(cell(book, "B1")["value"].toString(), " Power (dBm)");
    EXPECT_EQ(cell(book, "B3")["value"].toDouble(), -3.1);
    EXPECT_TRUE(cell(book, "A4")["value"].isNull());
}

TEST(Workbooks, AFailedSaveIsReportedAndLeavesNothingBehind) {
    QTemporaryDir dir;
    // None of these folders exist, so neither workbook can be created.
    const std::string missing = dir.filePath("no/such/folder/x.xlsx").toStdString();
    const SaveStatus a = SaveAnalysisWorkbook(missing, {{1550.0f, 0.4f, -1.0f}}, 1);
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.message.find(missing), std::string::npos) << a.message;
    const std::vector<float> w = {1550.0f}, p = {-1.0f};
    EXPECT_FALSE(SaveSpectrumWorkbook(missing, w, p, SpectrumMode::LaserPower).ok);

    // A folder where the file should go: the rename fails, the folder is untouched.
    const QString taken = dir.filePath("taken.xlsx");
    // A folder named like the target, with a file inside, makes the final rename fail. The test
    // then checks that the folder's content survives and that no ".saving" file remains.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xlsx"));
    QFile inside(taken + "/keep");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    const SaveStatus b = SaveSpectrumWorkbook(taken.toStdString(), w, p, SpectrumMode::LaserPower);
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(QFile::exists(taken + "/keep"));
    EXPECT_FALSE(QFile::exists(taken + ".saving"));
}

} // namespace
} // namespace kmrdemo
