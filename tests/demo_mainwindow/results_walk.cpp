// Takes the README's pictures of the results window: a background through a thru
// connection, then a dwdm device measured with the background removed, shown in English,
// zoomed in on a few channels with the mouse, and in Chinese. Starts its own kmrsim for each
// connection. Run under a real X server (xvfb-run) by scripts/screenshots.sh.
#include "mainwindow/form1.h"
#include "mainwindow/measure_controls.h"
#include "results/form2.h"
#include "results/plot_picture.h"
#include "sim_process.h"
#include "ui/fonts.h"
#include "walk_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using walk::click;
using walk::settle;

// The results window's plot needs longer to settle than the main window.
bool save(QWidget *window, const QString &folder, const QString &name) {
    return walk::save(window, folder, name, 300);
}

// A box raised by the window would stop the walk: note it and close it.
void closeBoxesAsTheyOpen(QObject *owner) {
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::printf("box: %s\n", qPrintable(box->text()));
            box->done(QMessageBox::Ok);
        }
    });
    timer->start(50);
}

// The analyzer alone (no laser) sweeping 1545..1565 nm, connected, in device mode.
struct Session {
    std::unique_ptr<kmrtest::SimProcess> sim;
    std::unique_ptr<kmrdemo::LumavoLibrary> library;
    std::unique_ptr<kmrdemo::Form1> form;

    Session(const char *device, const QString &libraryPath) {
        sim = std::make_unique<kmrtest::SimProcess>(
            std::vector<std::string>{"--device", device, "--no-laser", "--sweep-start", "1545",
                                     "--sweep-stop", "1565", "--sweep-speed", "100"});
        library = std::make_unique<kmrdemo::LumavoLibrary>(libraryPath);
        form = std::make_unique<kmrdemo::Form1>(*library);
        form->startUp();
        form->resize(1280, 800);
        form->show();
        closeBoxesAsTheyOpen(form.get());
        settle();
        kmrdemo::Form1Controls &c = form->context().c;
        click(c.CheckTLS); // unticked: no laser
        click(c.SetKMRComPort);
        click(c.SetConnection);
        c.Text[1]->setText("1545");
        c.Text[2]->setText("1565");
        c.Text[3]->setText("100");
        click(c.CheckKMRScanMode);
        c.Text[6]->setText("1");
        c.Text[7]->setText("20001");
    }
    ~Session() {
        if (form)
            form->closeExit();
    }
    kmrdemo::Form1Controls &c() { return form->context().c; }
    QString info() const { return form->context().c.DisplayInfo->toPlainText(); }
};

void mouse(QWidget *w, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    kmrdemo::installFontSubstitutions();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString library = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    std::vector<float> background;
    {
        Session thru("thru", library);
        click(thru.c().TakeBackground);
        click(thru.c().SingleMeasure);
        background = thru.form->measurement().data().BackgroundCh[0];
        if (background.empty()) {
            std::printf("FAILED no background: %s\n", qPrintable(thru.info()));
            return 1;
        }
    }

    Session dwdm("dwdm", library);
    dwdm.form->measurement().data().BackgroundCh[0] = background;
    dwdm.form->context().state.BackgroundTaken = 1;
    click(dwdm.c().MeasureSpectrum);
    click(dwdm.c().CheckRemoveBKG);
    click(dwdm.c().SingleMeasure);
    const auto &data = dwdm.form->measurement().data();
    if (data.DataKind != 3 || data.ChannelCount != 8) {
        std::printf("FAILED dwdm: kind %d, %d channels: %s\n", data.DataKind, data.ChannelCount,
                    qPrintable(dwdm.info()));
        return 1;
    }

    kmrdemo::Form2 &results = dwdm.form->results();
    results.show();
    results.raise();
    bool ok = save(&results, folder, "results-dwdm-en.png");

    // Zoom on channels 1 to 4 from the top of the plot down to about -13 dB: the mode
    // button, then a rectangle drawn with the mouse.
    click(results.findChild<QPushButton *>("ZoomPlot"));
    kmrdemo::PlotPicture *picture = results.picture();
    const double w = picture->width(), h = picture->height();
    mouse(picture, QEvent::MouseButtonPress, {w * 0.29, h * 0.005});
    mouse(picture, QEvent::MouseMove, {w * 0.49, h * 0.30});
    mouse(picture, QEvent::MouseButtonRelease, {w * 0.49, h * 0.30});
    ok = save(&results, folder, "results-dwdm-zoom-en.png") && ok;
    click(results.findChild<QPushButton *>("NormalPlot"));

    click(dwdm.c().LanguageButton);
    results.raise();
    ok = save(&results, folder, "results-dwdm-zh.png") && ok;
    return ok ? 0 : 1;
}
