// One device measurement end to end: from the SingleMeasure click to the analysed and
// plotted result, against the library's own time for the same scan (start, done, fetch,
// polled every millisecond). kmrsim paced, dwdm device, 40 nm at 100 nm/s.
#include "mainwindow/form1.h"
#include "paced_sweep.h"
#include "results/form2.h"
#include "sim_process.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using benchsupport::Clock;
using benchsupport::median;
using benchsupport::msSince;

// Drives the real form headless: it connects, configures one scan, then for each run times a bare
// library scan and a SingleMeasure click, and afterwards times only the analysis, table and plot
// of the stored spectrum.
int main(int argc, char **argv) {
    // Offscreen is chosen only when the variable is unset or empty, so no display is needed and a
    // caller's own platform is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which max turns into a single run; with no
    // argument there are 5.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const benchsupport::PacedSweep sweep;
    const int kStart = sweep.startNm, kStop = sweep.stopNm, kSpeed = sweep.speedNmPerS,
              kPoints = sweep.points;

    // Started before the library and the form so the simulated port is already there when the form
    // connects.
    kmrtest::SimProcess sim(sweep.simArgs());
    kmrdemo::LumavoLibrary library(QStringLiteral(LUMAVO_SO_PATH));
    kmrdemo::Form1 form(library);
    library.setReporter(
        [](const QString &m) { std::fprintf(stderr, "library: %s\n", qPrintable(m)); });
    // Any box the start-up raises is closed at once.
    QTimer closer;
    // The timer keeps running for the whole program, so a box raised by any later click is closed
    // too and nothing blocks waiting for an answer.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    closer.start(20);
    form.startUp();
    kmrdemo::Form1Controls &c = form.context().c;
    // Check, port, connection, in that order; success is read only from the info text starting
    // with "0. Lib".
    c.CheckTLS->click();
    c.SetKMRComPort->click();
    c.SetConnection->click();
    if (!c.DisplayInfo->toPlainText().startsWith("0. Lib")) {
        std::fprintf(stderr, "no connection: %s\n", qPrintable(c.DisplayInfo->toPlainText()));
        return 1;
    }
    // Start, stop and speed go into text fields 1 to 3, then scan mode is set and fields 6 and 7
    // are filled before MeasureSpectrum applies them.
    c.Text[1]->setText(QString::number(kStart));
    c.Text[2]->setText(QString::number(kStop));
    c.Text[3]->setText(QString::number(kSpeed));
    c.CheckKMRScanMode->click();
    c.Text[6]->setText("1");
    c.Text[7]->setText(QString::number(kPoints));
    c.MeasureSpectrum->click();
    // The analyzer handle exists only after MeasureSpectrum, and the direct library scans below
    // use it.
    const int handle = form.context().state.AnalyzerHandle;

    std::vector<double> libraryMs, programMs;
    std::vector<float> wl(kPoints), pw(kPoints);
    for (int i = 0; i < runs; ++i) {
        // Scans the same sweep straight through the library into wl and pw; a negative time means
        // that scan failed and the program exits with 1.
        const double scanMs = benchsupport::TimeLibraryScan(library, handle, sweep, wl, pw);
        if (scanMs < 0)
            return 1;
        libraryMs.push_back(scanMs);

        const int before = form.context().state.MeasureCount;
        auto t0 = Clock::now();
        c.SingleMeasure->click(); // returns with the result analysed and plotted
        programMs.push_back(msSince(t0));
        // A run counts only if MeasureCount rose by exactly one and eight channels were found; the
        // comma expression prints the info text and then returns 1.
        if (form.context().state.MeasureCount != before + 1 ||
            form.measurement().data().ChannelCount != 8)
            return std::fprintf(stderr, "measurement failed: %s\n",
                                qPrintable(c.DisplayInfo->toPlainText())),
                   1;
    }
    // The share after the scan: the analysis and the plot of the same spectrum.
    std::vector<double> afterScanMs;
    // Every run below reanalyses this same last spectrum, so the scan itself is left out of
    // afterScanMs.
    kmrdemo::MeasurementData &d = form.measurement().data();
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        kmrdemo::AnalysisInput in;
        in.wavelength = d.WavelengthData;
        in.power = d.PowerData;
        in.dBDownText = c.Text[8]->text().toStdString();
        in.lowerLimitText = form.results().lowerLimitText().toStdString();
        in.upperLimitText = form.results().upperLimitText().toStdString();
        in.direction = kmrdemo::kTransmission;
        kmrdemo::ChannelResults results;
        kmrdemo::AnalyzeSpectrum(in, results);
        form.results().FillChannelTable(results, 8);
        form.results().PlotSpectrum(d.WavelengthData, d.PowerData, d.DataKind);
        // Lets the queued repaint from the plot run inside the timed span.
        QApplication::processEvents();
        afterScanMs.push_back(msSince(t0));
    }
    const double lib = median(libraryMs), prog = median(programMs);
    std::printf("device measurement, %d nm at %d nm/s, %d points, paced kmrsim, %d runs\n",
                kStop - kStart, kSpeed, kPoints, runs);
    std::printf("library scan (start..fetch, 1 ms polls): median %.1f ms\n", lib);
    std::printf("SingleMeasure click..analysed result:   median %.1f ms\n", prog);
    // The overhead is a difference of two medians, not the median of the per-run differences.
    std::printf("program overhead:                        median %.1f ms\n", prog - lib);
    std::printf("  of which analysis, table and plot:     median %.1f ms\n", median(afterScanMs));
    std::printf("  the rest: the 10 ms scan-poll interval and the window's events\n");
    form.close();
    return 0;
}
