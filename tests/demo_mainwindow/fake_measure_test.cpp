// Measurements against the small fake library, whose start, poll and fetch results a test
// sets: the failure texts of each mode, the operator's stop, saves after the results window
// was loaded again, the repeat file's values and the limit wavelengths' texts.
#include "../demo_results/xlsx_read_back.h"
#include "window_fixture.h"

#include "fake_spectrum.h"

#include "mainwindow/measure_controls.h"
#include "measurement/cycle_steps.h"
#include "results/form2.h"
#include "text/number_text.h"
#include "ui/win_color.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace kmrtest {
namespace {

using namespace kmrdemo::wincolor;

// RTLD_NOLOAD only finds a library that is already loaded, so this works only after openWindow has
// loaded FAKE_LUMAVO_PATH. It returns null when that library is not loaded or the symbol is
// missing.
template <typename Fn> Fn fakeExport(const char *name) {
    void *lib = dlopen(FAKE_LUMAVO_PATH, RTLD_NOW | RTLD_NOLOAD);
    return lib != nullptr ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
}

// Chosen through chooseMode, which ticks exactly one of the three mode boxes.
enum class Mode { Device, Laser, Power };

class FakeMeasureTest : public WindowTest {
protected:
    // The exports are looked up after openWindow because fakeExport never loads the library
    // itself. The defaults let every start, poll, fetch and power read succeed, with one not-done
    // poll before each scan completes.
    void SetUp() override {
        emptyDir = std::make_unique<TempComDir>();
        setenv("KMR_COM_DIR", emptyDir->path().c_str(), 1);
        openWindow(QStringLiteral(FAKE_LUMAVO_PATH));
        setScan = fakeExport<void (*)(int, int, int, int)>("Fake_Set_Scan");
        setPower = fakeExport<void (*)(int)>("Fake_Set_Power");
        scansStarted = fakeExport<int (*)()>("Fake_Scans_Started");
        ASSERT_TRUE(setScan && setPower && scansStarted);
        setScan(1, 1, 1, 1);
        setPower(1);
    }

    // The mode boxes and sweep fields as the guided sequence leaves them.
    void chooseMode(Mode mode, const char *length = "2001") {
        c().CheckPowerMeter->setChecked(mode == Mode::Power);
        c().CheckAlignMode->setChecked(mode == Mode::Laser);
        c().CheckKMRScanMode->setChecked(mode == Mode::Device);
        c().MeasureSpectrum->setChecked(true);
        // Entry i goes to Text[i] for i from 1 to 7, except Text5, which the loop skips and so
        // keeps its value. Entry 0 is never used, and length lands in Text7.
        const char *fields[] = {"", "1540", "1560", "100", "1550", "", "1", length};
        for (int i = 1; i <= 7; ++i)
            if (i != 5)
                c().Text[i]->setText(fields[i]);
    }

    // Returns a reference, so later measurements show through it.
    kmrdemo::MeasurementData &data() { return form->measurement().data(); }

    // These point into the loaded library and stay null if SetUp's lookup fails.
    void (*setScan)(int start, int poll, int fetch, int pollsBeforeDone) = nullptr;
    void (*setPower)(int result) = nullptr;
    int (*scansStarted)() = nullptr;
};

struct FailureCase {
    const char *name;
    Mode mode;
    bool chinese;
    // Given to setScan with one not-done poll before the scan completes.
    int start, poll, fetch;
    const char *length; // Text7
    int result;         // what RunMeasurement leaves
    const char *run;    // DisplayInfo after RunMeasurement ("": left as it was)
    const char *single; // DisplayInfo after SingleMeasure
    std::uint32_t colour;
};

TEST_F(FakeMeasureTest, FailureTextsByModeStartPollAndFetch) {
    const FailureCase cases[] = {
        {"device start refused", Mode::Device, false, -3, 1, 1, "2001", 0,
         "Scan KMR Code = -3\nPlease check status", "Scan data failed", kRed},
        {"device fetch fails", Mode::Device, false, 1, 1, -5, "2001", -5,
         "Scan KMR Code = 1\nPlease check status", "Scan data failed", kRed},
        {"device scan fails", Mode::Device, false, 1, -7, 1, "2001", 0,
         "Scan KMR Code = -7\nPlease check status",
         "Scan data failed\nScan KMR Code = -7\nPlease check status", kRed},
        {"device length refused", Mode::Device, false, 1, 1, 1, "0", 0, "",
         "Scan data failed\nData Length 0 cannot be measured\n"
         "Please set a data length from 1 to 20001",
         kRed},
        {"device measured", Mode::Device, false, 1, 1, 1, "2001", 1, "", " Transmission channel",
         kBlack},
        {"device too short to analyse", Mode::Device, false, 1, 1, 1, "50", 1, "",
         "Spectrum not analysed: 50 points, at least 101 needed", kBlack},
        {"laser start refused", Mode::Laser, false, -3, 1, 1, "2001", 0,
         "Scan Raw Code = -3\nPlease check status", "Scan data failed", kRed},
        {"laser fetch fails", Mode::Laser, false, 1, 1, -5, "2001", 0,
         "Scan Raw Code = 1\nPlease check status", "Scan data failed", kRed},
        {"laser measured", Mode::Laser, false, 1, 1, 1, "2001", 1, "", " Transmission channel",
         kBlack},
        {"power read fails", Mode::Power, false, 1, 1, 1, "2001", 0,
         "Power Meter Code = -2\nPlease check status",
         "Scan data failed\nPower Meter Code = -2\nPlease check status", kRed},
        {"device start refused, Chinese", Mode::Device, true, -3, 1, 1, "2001", 0,
         "Scan KMR Code = -3\n请检查状态", "扫描数据失败", kRed},
        {"laser fetch fails, Chinese", Mode::Laser, true, 1, 1, -5, "2001", 0,
         "Scan Raw Code = 1\n请检查状态", "扫描数据失败", kRed},
        {"device length refused, Chinese", Mode::Device, true, 1, 1, 1, "20002", 0, "",
         "扫描数据失败\n数据长度 20002 无法测量\n请设置1到20001之间的数据长度", kRed},
        {"device too short to analyse, Chinese", Mode::Device, true, 1, 1, 1, "50", 1, "",
         "光谱未分析: 50 个点, 至少需要 101 个点", kBlack},
    };
    // All cases share one window, so each pass sets the language, mode, scan results and power
    // result anew.
    for (const FailureCase &k : cases) {
        SCOPED_TRACE(k.name);
        clickTo(c().LanguageButton, k.chinese);
        chooseMode(k.mode, k.length);
        setScan(k.start, k.poll, k.fetch, 1);
        // The power read fails only in power mode, which yields the "Power Meter Code = -2" text.
        setPower(k.mode == Mode::Power ? -2 : 1);
        c().Text[4]->setText("1550");

        // Clearing first means an empty run column can be checked as "left as it was": in
        // non-power modes DisplayInfo must stay empty.
        ctx().info.show("Arial", kBlack, QString());
        std::int32_t result = 0;
        // result starts at 0. For example, "device fetch fails" expects -5, the fetch code, while
        // "laser fetch fails" expects 0.
        form->measurement().RunMeasurement(result);
        EXPECT_EQ(result, k.result);
        if (*k.run != '\0') {
            EXPECT_EQ(info(), QString::fromUtf8(k.run));
            EXPECT_EQ(infoColor(), fromWin(kRed));
        } else if (k.mode != Mode::Power) {
            EXPECT_EQ(info(), QString());
        }

        // Cleared again, so the single measurement's text is checked alone.
        ctx().info.show("Arial", kBlack, QString());
        form->measurement().singleMeasure();
        EXPECT_EQ(info(), QString::fromUtf8(k.single));
        EXPECT_EQ(infoColor(), fromWin(k.colour));
    }
}

TEST_F(FakeMeasureTest, AStopOfTheOperatorEndsWithItsConfirmationNotAFailure) {
    chooseMode(Mode::Device);
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeat run" : "single measurement");
        // With 1 << 30 polls before done, the scan polls 0 until the timer clicks StopKMRScan 100
        // ms later. This needs the event loop to run while the measurement waits. Fake_Set_Scan
        // resets the scan count, so each pass expects exactly one start.
        setScan(1, 1, 1, 1 << 30); // runs until stopped
        QTimer::singleShot(100, form.get(), [this] { c().StopKMRScan->click(); });
        if (repeat) {
            c().RepeatMeasure->setEnabled(true);
            click(c().RepeatMeasure); // returns when the run has ended
        } else {
            form->measurement().singleMeasure();
        }
        EXPECT_EQ(info(), "Stop Scan Code = -9\nCurrent KMR scan is stopped");
        EXPECT_EQ(infoColor(), fromWin(kBlue));
        EXPECT_FALSE(c().RepeatMeasure->isChecked());
        EXPECT_EQ(scansStarted(), 1); // a stopped run is not retried
    }
}

// A missing cell or key reads as 0.0 through the QJson defaults.
double cellValue(const QJsonObject &book, const char *ref) {
    return book["cells"].toObject()[ref].toObject()["value"].toDouble();
}

// Measures once, closes and deletes the results window, then runs a failing measurement that
// creates a fresh window. The saves must still write the first measurement's spectrum and row.
TEST_F(FakeMeasureTest, SavesAfterTheResultsWindowWasLoadedAgainWriteWhatTheProgramHolds) {
    chooseMode(Mode::Device);
    form->measurement().singleMeasure();
    // On failure, the message prints DisplayInfo.
    ASSERT_EQ(data().DataKind, 3) << info().toStdString();
    ASSERT_EQ(data().ChannelCount, 1);
    // Copied before the window is closed, so later runs cannot change the expected values.
    const std::vector<float> wavelength = data().WavelengthData, level = data().PowerData;
    const kmrdemo::ChannelRow row = data().Results[0];

    QPointer<kmrdemo::Form2> first = &form->results();
    first->findChild<QPushButton *>("CloseForm2")->click();
    // The close only schedules deletion; dispatching the DeferredDelete events now runs it, so the
    // QPointer must be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first.isNull());
    setScan(-3, 1, 1, 1);
    form->measurement().singleMeasure(); // loads a fresh window, then fails
    ASSERT_EQ(info(), "Scan data failed");

    QTemporaryDir dir;
    const QString spectrum = dir.filePath("spectrum.xlsx"), table = dir.filePath("table.xlsx");
    // The watcher answers the next file dialog with this path.
    watcher->answerFileDialogsWith(spectrum);
    form->results().findChild<QPushButton *>("SaveSpectrum")->click();
    watcher->answerFileDialogsWith(table);
    form->results().findChild<QPushButton *>("SaveAnalysis")->click();
    EXPECT_TRUE(boxesEmpty());

    // The 2001 points occupy rows 2 to 2002, so A2002 and B2002 hold the last point; values are
    // compared at 4 decimals.
    const QJsonObject book = kmrtest::ReadWorkbookBack(spectrum, {"A2", "B2", "A2002", "B2002"});
    EXPECT_EQ(book["last_value_row"].toInt(), 2002);
    EXPECT_EQ(cellValue(book, "A2"), station::roundedAsText(wavelength.front(), 4));
    EXPECT_EQ(cellValue(book, "B2"), station::roundedAsText(level.front(), 4));
    EXPECT_EQ(cellValue(book, "A2002"), station::roundedAsText(wavelength.back(), 4));
    EXPECT_EQ(cellValue(book, "B2002"), station::roundedAsText(level.back(), 4));
    // Row 2 of the table holds channel 1: centre in B, bandwidth in D, level in E, each at 3
    // decimals.
    const QJsonObject rows = kmrtest::ReadWorkbookBack(table, {"A2", "B2", "D2", "E2"});
    EXPECT_EQ(cellValue(rows, "A2"), 1.0);
    EXPECT_EQ(cellValue(rows, "B2"), station::roundedAsText(row.centre, 3));
    EXPECT_EQ(cellValue(rows, "D2"), station::roundedAsText(row.bandwidth, 3));
    EXPECT_EQ(cellValue(rows, "E2"), station::roundedAsText(row.level, 3));
}

// Channel 1's row of the fake's n-th scan as the window analyses it.
kmrdemo::ChannelRow fakeScanRow(int scan) {
    // Rebuilds the scan exactly as fillScan does, in picometres, then converts it to nanometres
    // and analyses it at -3 dB in transmission. A missing row yields a default row and a failed
    // expectation.
    std::vector<float> wavelength, level;
    for (int i = 0; i < kFakeSpectrumPoints; ++i) {
        wavelength.push_back(fakeWavelengthNm(i) * 1000.0f);
        level.push_back(fakeLevelDbm(scan, i));
    }
    station::picometresToNanometres(wavelength);
    kmrdemo::AnalysisInput in;
    in.wavelength = wavelength;
    in.power = level;
    in.dBDownText = "-3.0";
    in.direction = kmrdemo::kTransmission;
    kmrdemo::ChannelResults results;
    const kmrdemo::AnalysisOutcome out = kmrdemo::AnalyzeSpectrum(in, results);
    EXPECT_EQ(out.channelCount, 1) << "scan " << scan;
    return results.empty() ? kmrdemo::ChannelRow{} : results.front();
}

// Each scan polls 0 twice before it completes. The timer releases RepeatMeasure once 4 scans have
// started. The current folder is switched so the repeat file lands in the temporary folder, and
// restored afterwards.
TEST_F(FakeMeasureTest, RepeatFileHoldsEachMeasurementsChannelRow) {
    chooseMode(Mode::Device);
    setScan(1, 1, 1, 2);
    QTemporaryDir folder; // the file goes to the current folder
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    form->results().show();
    click(form->results().findChild<QPushButton *>("RepeatabilityTest"));
    ASSERT_EQ(form->results().RepeatSave(), 1);
    auto *release = new QTimer(form.get());
    QObject::connect(release, &QTimer::timeout, release, [this, release] {
        if (scansStarted() < 4)
            return;
        release->stop();
        c().RepeatMeasure->click(); // as the operator releases it
    });
    release->start(5);
    c().RepeatMeasure->setEnabled(true);
    click(c().RepeatMeasure);
    QDir::setCurrent(before);

    QFile file(folder.filePath(QString::fromStdString(form->measurement().repeatFileName())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // Splitting on CRLF leaves an empty last element after the final line break. With 4 scans this
    // gives the header, records 1 to 3 from scans 2 to 4, and an empty element: 5 in all.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    // The first measurement writes the header; record k is the (k + 1)-th measurement.
    const int scans = scansStarted();
    ASSERT_GE(scans, 4);
    ASSERT_EQ(lines.size(), scans + 1) << file.fileName().toStdString(); // and a final CRLF
    EXPECT_EQ(lines[0], "Index \tCenter WL (nm)\tBandwidth (nm)\tInsertion Loss (dB)");
    for (int k = 1; k < scans; ++k) {
        SCOPED_TRACE(k);
        const kmrdemo::ChannelRow row = fakeScanRow(k + 1);
        // Centre and bandwidth are written with 3 decimals and the level with 4, tab-separated
        // after the record number.
        const std::string expected =
            std::to_string(k) + '\t' + station::formatFixed(row.centre, 3) + '\t' +
            station::formatFixed(row.bandwidth, 3) + '\t' + station::formatFixed(row.level, 4);
        EXPECT_EQ(lines[k].toStdString(), expected);
    }
    EXPECT_TRUE(lines.back().isEmpty());
}

// The expected texts are the laser's limits moved 1 nm inward with every digit kept, for example
// 1527.605 becoming "1528.605". Starts are refused, because the texts are set before the scan
// starts.
TEST_F(FakeMeasureTest, LimitWavelengthsKeepEveryDigitOfTheLasersRange) {
    struct LimitCase {
        float minNm, maxNm;
        const char *lower, *upper;
    };
    const LimitCase cases[] = {{1527.605f, 1567.605f, "1528.605", "1566.605"},
                               {1260.0f, 1340.0f, "1261", "1339"},
                               {1500.0001f, 1629.9999f, "1501.0001", "1628.9999"}};
    chooseMode(Mode::Laser);
    setScan(-3, 1, 1, 1); // the texts are set before the scan is started
    for (const LimitCase &k : cases) {
        SCOPED_TRACE(k.lower);
        ctx().laser.LaserMinWavelengthNm = k.minNm;
        ctx().laser.LaserMaxWavelengthNm = k.maxNm;
        // Reset so that every pass begins with the same count.
        ctx().state.MeasureCount = 0;
        form->measurement().singleMeasure();
        EXPECT_EQ(form->results().lowerLimitText(), k.lower);
        EXPECT_EQ(form->results().upperLimitText(), k.upper);
    }
}

} // namespace
} // namespace kmrtest
