/*
 * The main window builds the shared context and the controllers that wire its buttons, creates the
 * results window lazily, and runs the start-up and exit sequences. The initializer list hands ctx_
 * to the view, the laser state and view to the link, and the link to the laser and measurement
 * controllers. Each controller connects its signals in the constructor. startUp must follow
 * construction: it sets captions and disabled controls, installs the library dialogs, initializes
 * the library and scans the COM ports. Every way of closing goes through closeEvent, which runs
 * the exit step at most once.
 */
#include "mainwindow/form1.h"

#include "mainwindow/library_dialogs.h"
#include "mainwindow/widget_state.h"
#include "results/form2.h"
#include "ui/win_color.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace kmrdemo {

Form1::Form1(LumavoLibrary &library, QWidget *parent)
    : QMainWindow(parent), ctx_(this, library), view_(ctx_), link_(ctx_.laser, view_),
      analyzer_(ctx_), laserControls_(ctx_, link_), modes_(ctx_),
      measure_(ctx_, link_, [this]() -> Form2 & { return results(); }) {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("KMR Operation Program"));
    resize(1280, 800);
    // Library messages appear as warnings over this window, titled in the current language. The
    // destructor clears this hook and the language hook, so the library is not left holding
    // callbacks into this window.
    library.setReporter([this](const QString &message) {
        QMessageBox::warning(this, ctx_.pick("Lumavo library", "Lumavo 仪器库"), message);
    });
    library.setLanguageMode([this] { return int(ctx_.laser.LanguageMode); });
    analyzer_.connectSignals();
    laserControls_.connectSignals();
    modes_.connectSignals();
    measure_.connectSignals();
    Form1Controls &c = ctx_.c;
    connect(c.LanguageButton, &QPushButton::clicked, this, [this] { ctx_.language.run(); });
    connect(c.CloseExit, &QPushButton::clicked, this, [this] { closeExit(); });
    // This tells the language step whether a state caption is current: the connect button while
    // AnalyzerConnected is 1, and the laser and sweep toggles while they are checked. Any other
    // control reports false.
    ctx_.language.setStateShown([this](const char *control) {
        const Form1Controls &k = ctx_.c;
        const QString name = QString::fromLatin1(control);
        if (name == k.SetConnection->objectName())
            return ctx_.state.AnalyzerConnected == 1;
        if (name == k.TLSOnOff->objectName())
            return k.TLSOnOff->isChecked();
        if (name == k.StartStopSweep->objectName())
            return k.StartStopSweep->isChecked();
        return false;
    });
    ctx_.language.setResultsCaptions([this](int languageMode) {
        // This goes through results(), so a language change creates the results window if it does
        // not exist yet.
        results().applyLanguage(languageMode, ctx_.c.Text[8]->text());
    });
}

Form2 &Form1::results() {
    // The hooks are lambdas that read the main window at call time, so the results window sees the
    // current mode, language, channel and held data, not copies.
    if (!results_) {
        Form2Hooks hooks;
        hooks.repeatStop = [this] { return int(ctx_.state.RepeatStop); };
        hooks.releaseRepeat = [this] { ctx_.c.RepeatMeasure->setChecked(false); };
        hooks.spectrumMode = [this] {
            return ctx_.c.CheckAlignMode->isChecked() ? SpectrumMode::LaserPower
                                                      : SpectrumMode::DeviceLoss;
        };
        hooks.text8 = [this] { return ctx_.c.Text[8]->text(); };
        hooks.languageMode = [this] { return int(ctx_.laser.LanguageMode); };
        hooks.channelIndex = [this] { return int(ctx_.state.ChannelIndex); };
        hooks.heldSpectrum = [this] { return measure_.heldSpectrum(); };
        hooks.heldResults = [this] {
            const MeasurementData &d = measure_.data();
            return HeldResults{&d.Results, d.ChannelCount};
        };
        results_ = new Form2(std::move(hooks));
    }
    return *results_;
}

Form1::~Form1() {
    // Deleting a null pointer does nothing, so this also covers a results window that was never
    // created.
    delete results_.data();
    ctx_.library.setReporter({});
    ctx_.library.setLanguageMode({});
}

void Form1::startUp() {
    Form1Controls &c = ctx_.c;
    const QString welcome = QStringLiteral("Welcome to use KMR\r\n");
    ctx_.info.setText(welcome);
    c.LanguageButton->setChecked(false);
    // The language step runs with the button unchecked to set the first captions.
    ctx_.language.run();
    ctx_.state.MeasureDirection = 1;
    c.CheckTLS->setChecked(true);
    kmrdemo::setEnabled({c.CheckPowerMeter, c.CheckAlignMode,  c.CheckKMRScanMode, c.CheckRemoveBKG,
                         c.TakeBackground,  c.MeasureSpectrum, c.Text[1],          c.Text[2],
                         c.Text[3],         c.Text[4],         c.Text[5],          c.Text[6],
                         c.Text[7],         c.Text[8],         c.TLSOnOff,         c.StartStopSweep,
                         c.SingleMeasure,   c.RepeatMeasure,   c.ReadKMRInfo,      c.ReadTLSInfo,
                         c.StopKMRScan,     c.Reflection,      c.Transmission},
                        false);
    // CheckTLS was checked just above, so at start-up this leaves the laser port controls enabled.
    if (!c.CheckTLS->isChecked())
        kmrdemo::setEnabled({c.SetTLSComPort, c.ComboBoxTLSCOM}, false);
    ctx_.info.show("Arial", wincolor::kRed, welcome);

    library_dialogs::install(ctx_.library, this);
    ctx_.library.Initialize_Lib(0);
    // Discovery comes last, after the dialogs and the library are set up. It asks each existing
    // COM port for its information with a short reply time-out.
    link_.DiscoverDevicesAtStartup();
}

void Form1::runExitStep() {
    // exitDone_ keeps the step to one run, since more than one close event can reach it.
    if (exitDone_)
        return;
    exitDone_ = true;
    // A worker the library joins here must not wait for a dialog nobody can answer.
    library_dialogs::setShowDialogs(false);
    ctx_.library.Stop_All();
    ctx_.library.Release_All();
    // The laser is switched off through its own button step, with the toggle unchecked first. The
    // port is then closed only if it is still open.
    if (ctx_.c.CheckTLS->isChecked()) {
        ctx_.c.TLSOnOff->setChecked(false);
        laserControls_.laserOnOff();
        if (link_.IsPortOpen())
            link_.ClosePort();
    }
}

void Form1::closeExit() {
    close();
}

void Form1::closeEvent(QCloseEvent *event) {
    // However the window is closed (CloseExit or its frame), the run ends the same way.
    runExitStep();
    if (results_)
        results_->close();
    event->accept();
    // quit ends the event loop, even if other top-level windows remain.
    QCoreApplication::quit();
}

} // namespace kmrdemo
