// Walks the operator program's guided sequence against a running kmrsim (KMR_COM_DIR set by
// the caller) and saves pictures of the main window, in English and in Chinese, into the
// folder given. Run under a real X server (xvfb-run) by scripts/screenshots.sh.
#include "mainwindow/form1.h"
#include "ui/fonts.h"
#include "walk_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>

namespace {

using walk::click;
using walk::save;
using walk::settle;

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    kmrdemo::installFontSubstitutions();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString library = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    kmrdemo::LumavoLibrary lumavo(library);
    kmrdemo::Form1 form1(lumavo);
    form1.startUp();
    form1.resize(1280, 800);
    form1.show();
    bool ok = save(&form1, folder, "mainwindow-startup-en.png");

    kmrdemo::Form1Controls &c = form1.context().c;
    click(c.SetKMRComPort);
    click(c.SetConnection);
    click(c.SetTLSComPort);
    click(c.TLSOnOff);
    click(c.StartStopSweep);
    click(c.CheckKMRScanMode);
    click(c.MeasureSpectrum);
    ok = save(&form1, folder, "mainwindow-device-mode-en.png") && ok;
    click(c.ReadTLSInfo);
    ok = save(&form1, folder, "mainwindow-laser-info-en.png") && ok;

    click(c.LanguageButton);
    click(c.ReadTLSInfo);
    ok = save(&form1, folder, "mainwindow-laser-info-zh.png") && ok;
    click(c.ReadKMRInfo);
    ok = save(&form1, folder, "mainwindow-device-mode-zh.png") && ok;

    form1.closeExit();
    return ok ? 0 : 1;
}
