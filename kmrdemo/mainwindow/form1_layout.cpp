/*
 * Creates every main-window control with its design-time contents and gives each an object name,
 * so that lookups by name such as applyCaptions find it. It lays the controls out as a header bar
 * above a body: five cards of section grids stacked on the left and the read-only DisplayInfo on
 * the right. The public builder creates the caption labels and section headings first, because the
 * section builders place those ready-made labels in their grids and card() moves each heading into
 * its frame. A final pass then sets the font of every descendant.
 */
#include "mainwindow/form1_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kmrdemo {

namespace {

// Rules match widgets by object name (#Name) and by the dynamic properties card, heading and unit,
// which card() and unitLabel() set; the sheet is set once on the central widget, so it reaches
// every descendant.
constexpr const char *kStyle = R"(
QWidget#Form1Central { background: #eef1f5; }
QFrame#HeaderBar {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0b2545, stop:1 #1d4e89);
    border-radius: 6px;
}
QFrame#HeaderBar QLabel { color: #ffffff; background: transparent; }
QFrame#HeaderBar QLabel#RevisionLabel { color: #b9cbe4; }
QFrame[card="true"] {
    background: #ffffff; border: 1px solid #d3dae3; border-radius: 6px;
}
QFrame[card="true"] QLabel { background: transparent; }
QLabel[heading="true"] {
    color: #13315c; border: none; border-bottom: 2px solid #8da9c4; padding-bottom: 3px;
}
QLabel[unit="true"] { color: #52606d; }
QCheckBox#CheckTLS { font-weight: bold; }
QTextEdit#DisplayInfo { background: #fbfcfd; border: 1px solid #c5cdd8; border-radius: 4px; }
)";

// Creates a W owned by parent and names it as the handlers and caption tables look it up; the name
// goes through fromLatin1, so it must be plain Latin-1 text.
template <typename W> W *named(QWidget *parent, const char *name) {
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Wraps a section grid in a card frame with its heading on top. The frame's name is derived from
// the heading's, e.g. KMRSetting gives KMRSettingCard. The heading is moved from the central
// widget into the frame so the card rules reach it, and the content layout becomes owned by the
// frame's box layout.
QFrame *card(QWidget *parent, QLabel *heading, QLayout *content) {
    auto *frame = new QFrame(parent);
    frame->setProperty("card", true);
    frame->setObjectName(heading->objectName() + "Card");
    auto *box = new QVBoxLayout(frame);
    box->setContentsMargins(14, 8, 14, 10);
    box->setSpacing(8);
    heading->setParent(frame);
    heading->setProperty("heading", true);
    box->addWidget(heading);
    box->addLayout(content);
    return frame;
}

// Unit labels carry the unit property that the unit rule of the style sheet matches.
QLabel *unitLabel(QWidget *parent, const char *name, const char *text) {
    auto *label = named<QLabel>(parent, name);
    label->setText(QString::fromUtf8(text));
    label->setProperty("unit", true);
    return label;
}

// Fills COM1 through COM30, then selects shown. On a non-editable combo, setCurrentText only
// selects an existing item, so a name outside that range leaves COM1, the first item added, as the
// current choice.
QComboBox *portList(QWidget *parent, const char *name, const QString &shown) {
    auto *combo = named<QComboBox>(parent, name);
    for (int port = 1; port <= 30; ++port)
        combo->addItem(QStringLiteral("COM%1").arg(port));
    combo->setCurrentText(shown);
    combo->setMinimumWidth(96);
    return combo;
}

// Names the field TextN after the index the caller passes, so the object name matches the Text[N]
// slot only when the caller stores it at that same N.
QLineEdit *field(QWidget *parent, int index, const char *text) {
    auto *edit = named<QLineEdit>(parent, QStringLiteral("Text%1").arg(index).toLatin1());
    edit->setText(QString::fromLatin1(text));
    edit->setFixedWidth(92);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

// A checkable button keeps its pressed state between clicks; the handlers read isChecked() to
// choose between its two actions, e.g. emission on or off for TLSOnOff.
QPushButton *toggle(QWidget *parent, const char *name) {
    auto *button = named<QPushButton>(parent, name);
    button->setCheckable(true);
    return button;
}

// One row: the analyzer port list, shown on COM6, in column 0, then its four buttons in columns 1
// to 4.
void buildAnalyzerSection(QWidget *w, Form1Controls &c, QGridLayout *g) {
    c.ComboBoxKMRCOM = portList(w, "ComboBoxKMRCOM", "COM6");
    c.SetKMRComPort = named<QPushButton>(w, "SetKMRComPort");
    c.SetConnection = named<QPushButton>(w, "SetConnection");
    c.ReadKMRInfo = named<QPushButton>(w, "ReadKMRInfo");
    c.StopKMRScan = named<QPushButton>(w, "StopKMRScan");
    g->addWidget(c.ComboBoxKMRCOM, 0, 0);
    g->addWidget(c.SetKMRComPort, 0, 1);
    g->addWidget(c.SetConnection, 0, 2);
    g->addWidget(c.ReadKMRInfo, 0, 3);
    g->addWidget(c.StopKMRScan, 0, 4);
}

// CheckTLS and the laser port list, shown on COM7, share cell 0 so the four laser buttons fall in
// the same columns 1 to 4 as the analyzer's; within that cell the list takes the spare width.
void buildLaserSection(QWidget *w, Form1Controls &c, QGridLayout *g) {
    c.CheckTLS = named<QCheckBox>(w, "CheckTLS");
    c.CheckTLS->setText(QStringLiteral("TLS?"));
    c.ComboBoxTLSCOM = portList(w, "ComboBoxTLSCOM", "COM7");
    c.SetTLSComPort = named<QPushButton>(w, "SetTLSComPort");
    c.ReadTLSInfo = named<QPushButton>(w, "ReadTLSInfo");
    c.TLSOnOff = toggle(w, "TLSOnOff");
    c.StartStopSweep = toggle(w, "StartStopSweep");
    auto *port = new QHBoxLayout;
    port->setSpacing(8);
    port->addWidget(c.CheckTLS);
    port->addWidget(c.ComboBoxTLSCOM, 1);
    g->addLayout(port, 0, 0);
    g->addWidget(c.SetTLSComPort, 0, 1);
    g->addWidget(c.ReadTLSInfo, 0, 2);
    g->addWidget(c.TLSOnOff, 0, 3);
    g->addWidget(c.StartStopSweep, 0, 4);
}

// Row 0 holds the sweep start and stop fields (1260 and 1340) with one "(nm)" label, and row 1 the
// sweep speed (100) with "(nm/s)". Row 2 holds the channel list and the two direction buttons.
void buildScanSection(QWidget *w, Form1Controls &c, QGridLayout *g) {
    c.Text[1] = field(w, 1, "1260");
    c.Text[2] = field(w, 2, "1340");
    c.Text[3] = field(w, 3, "100");
    c.Label1 = unitLabel(w, "Label1", "(nm)");
    c.Label5 = unitLabel(w, "Label5", "(nm/s)");
    c.ChannelID = named<QComboBox>(w, "ChannelID");
    c.ChannelID->addItems({QStringLiteral("1. Channel #1"), QStringLiteral("2. Channel #2")});
    c.Reflection = named<QPushButton>(w, "Reflection");
    c.Transmission = named<QPushButton>(w, "Transmission");

    // TextLabel[1] to [3] must already exist: buildForm1Controls creates every caption label
    // before it calls the section builders.
    g->addWidget(c.TextLabel[1], 0, 0);
    g->addWidget(c.Text[1], 0, 1);
    g->addWidget(c.TextLabel[2], 0, 2);
    g->addWidget(c.Text[2], 0, 3);
    g->addWidget(c.Label1, 0, 4);
    g->addWidget(c.TextLabel[3], 1, 0);
    g->addWidget(c.Text[3], 1, 1);
    g->addWidget(c.Label5, 1, 2, Qt::AlignLeft);
    // The channel list spans columns 0 and 1, the direction buttons columns 2 to 4.
    g->addWidget(c.ChannelID, 2, 0, 1, 2);
    auto *direction = new QHBoxLayout;
    direction->setSpacing(8);
    direction->addWidget(c.Reflection);
    direction->addWidget(c.Transmission);
    g->addLayout(direction, 2, 2, 1, 3);
    // Column 5 takes all the spare width, so columns 0 to 4 keep their natural sizes and stay
    // left-aligned.
    g->setColumnStretch(5, 1);
}

// The progress of a running sweep takes the free space right of the run buttons. Hidden it
// keeps its place and it is no taller than the buttons, so no control moves when it comes
// and goes.
QProgressBar *measureProgress(QWidget *w, Form1Controls &c) {
    c.MeasureProgress = named<QProgressBar>(w, "MeasureProgress");
    c.MeasureProgress->setRange(0, 100);
    c.MeasureProgress->setTextVisible(true);
    c.MeasureProgress->setAlignment(Qt::AlignCenter);
    QSizePolicy policy = c.MeasureProgress->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    // With Ignored, the bar's own height hint does not count, so the row is only as tall as the
    // buttons need.
    policy.setVerticalPolicy(QSizePolicy::Ignored);
    c.MeasureProgress->setSizePolicy(policy);
    c.MeasureProgress->hide();
    return c.MeasureProgress;
}

// Rows: 0 holds the power meter with wavelength Text[4] and power Text[5]; 1 the align mode; 2 the
// device-spectrum mode with the background radio pair; 3 the fields Text[6] and Text[7]; and 4 the
// run buttons with the progress bar across both columns.
void buildMeasureSection(QWidget *w, Form1Controls &c, QGridLayout *g) {
    c.CheckPowerMeter = named<QCheckBox>(w, "CheckPowerMeter");
    c.CheckAlignMode = named<QCheckBox>(w, "CheckAlignMode");
    c.CheckKMRScanMode = named<QCheckBox>(w, "CheckKMRScanMode");
    c.CheckRemoveBKG = named<QCheckBox>(w, "CheckRemoveBKG");
    c.TakeBackground = named<QRadioButton>(w, "TakeBackground");
    c.MeasureSpectrum = named<QRadioButton>(w, "MeasureSpectrum");
    // The group, owned by the central widget, makes TakeBackground and MeasureSpectrum exclusive
    // of each other, wherever the layouts later move them.
    auto *background = new QButtonGroup(w);
    background->addButton(c.TakeBackground);
    background->addButton(c.MeasureSpectrum);
    c.BasePower = named<QCheckBox>(w, "BasePower");
    c.Ref0Power = named<QCheckBox>(w, "Ref0Power");
    c.Text[4] = field(w, 4, "1300");
    c.Text[5] = field(w, 5, "0.000");
    // Text[5] is set read-only, so the operator cannot type into it.
    c.Text[5]->setReadOnly(true);
    c.Text[6] = field(w, 6, "1");
    c.Text[7] = field(w, 7, "20001");
    c.PLabel = unitLabel(w, "PLabel", "(dBm)");
    c.SingleMeasure = named<QPushButton>(w, "SingleMeasure");
    c.RepeatMeasure = toggle(w, "RepeatMeasure");

    // Power meter: wavelength in, power out.
    g->addWidget(c.CheckPowerMeter, 0, 0);
    auto *meter = new QHBoxLayout;
    meter->setSpacing(6);
    meter->addWidget(c.TextLabel[4]);
    meter->addWidget(c.Text[4]);
    // This unit label is not kept in Form1Controls; it can be reached only by its name, UnitText4.
    meter->addWidget(unitLabel(w, "UnitText4", "(nm)"));
    meter->addSpacing(14);
    meter->addWidget(c.TextLabel[5]);
    meter->addWidget(c.Text[5]);
    meter->addWidget(c.PLabel);
    meter->addSpacing(14);
    meter->addWidget(c.BasePower);
    meter->addWidget(c.Ref0Power);
    meter->addStretch(1);
    g->addLayout(meter, 0, 1);

    g->addWidget(c.CheckAlignMode, 1, 0);

    // Device spectrum: background handling and averaging.
    g->addWidget(c.CheckKMRScanMode, 2, 0);
    auto *device = new QHBoxLayout;
    device->setSpacing(12);
    device->addWidget(c.TakeBackground);
    device->addWidget(c.MeasureSpectrum);
    device->addWidget(c.CheckRemoveBKG);
    device->addStretch(1);
    g->addLayout(device, 2, 1);
    auto *averaging = new QHBoxLayout;
    averaging->setSpacing(6);
    averaging->addWidget(c.TextLabel[6]);
    averaging->addWidget(c.Text[6]);
    averaging->addSpacing(14);
    averaging->addWidget(c.TextLabel[7]);
    averaging->addWidget(c.Text[7]);
    averaging->addStretch(1);
    g->addLayout(averaging, 3, 1);

    auto *run = new QHBoxLayout;
    run->setSpacing(10);
    run->addWidget(c.SingleMeasure);
    run->addWidget(c.RepeatMeasure);
    // Stretch 1 gives the progress bar all the row's width that is left after the two buttons.
    run->addWidget(measureProgress(w, c), 1);
    g->addLayout(run, 4, 0, 1, 2);
    // Column 1 takes the spare width, so column 0 stays as wide as its longest checkbox.
    g->setColumnStretch(1, 1);
}

// One row: the caption, Text[8] with -3.0, and a "(dB)" label; column 3 takes the spare width.
void buildAnalysisSection(QWidget *w, Form1Controls &c, QGridLayout *g) {
    c.Text[8] = field(w, 8, "-3.0");
    g->addWidget(c.TextLabel[8], 0, 0);
    g->addWidget(c.Text[8], 0, 1);
    g->addWidget(unitLabel(w, "UnitText8", "(dB)"), 0, 2);
    g->setColumnStretch(3, 1);
}

// The title and revision labels are stacked on the left and take the spare width; the language and
// exit buttons sit on the right at 140 by 40 or more. The revision label's own 10-point font is
// kept because the final font pass skips it.
QFrame *buildHeader(QWidget *w, Form1Controls &c) {
    auto *header = named<QFrame>(w, "HeaderBar");
    c.TitleLabel = named<QLabel>(header, "TitleLabel");
    c.RevisionLabel = named<QLabel>(header, "RevisionLabel");
    c.RevisionLabel->setText(QStringLiteral("KMR Operation Program Revision 3.0C"));
    c.RevisionLabel->setFont(QFont(QStringLiteral("Arial"), 10));
    c.LanguageButton = toggle(header, "LanguageButton");
    c.CloseExit = named<QPushButton>(header, "CloseExit");
    for (QPushButton *b : {c.LanguageButton, c.CloseExit})
        b->setMinimumSize(140, 40);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(c.TitleLabel);
    titles->addWidget(c.RevisionLabel);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 8, 20, 10);
    row->addLayout(titles, 1);
    row->addWidget(c.LanguageButton, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(c.CloseExit, 0, Qt::AlignVCenter);
    return header;
}

// Every section grid gets the same spacing; it has no parent widget until card() adds it to a
// frame's layout.
QGridLayout *sectionGrid() {
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    return g;
}

} // namespace

// All controls start as children of central. Installing the card and header layouts moves each one
// into its frame, and setCentralWidget then gives the whole tree to the window.
QWidget *buildForm1Controls(QMainWindow *window, Form1Controls &c) {
    auto *central = new QWidget(window);
    central->setObjectName("Form1Central");
    central->setStyleSheet(QString::fromLatin1(kStyle));

    for (int i = 1; i <= 8; ++i)
        c.TextLabel[i] = named<QLabel>(central, QStringLiteral("TextLabel%1").arg(i).toLatin1());
    c.KMRSetting = named<QLabel>(central, "KMRSetting");
    c.TLSSetting = named<QLabel>(central, "TLSSetting");
    c.ScanSetting = named<QLabel>(central, "ScanSetting");
    c.KMRMeasure = named<QLabel>(central, "KMRMeasure");
    c.DataSetting = named<QLabel>(central, "DataSetting");

    auto *analyzer = sectionGrid();
    buildAnalyzerSection(central, c, analyzer);
    auto *laser = sectionGrid();
    buildLaserSection(central, c, laser);
    auto *scan = sectionGrid();
    buildScanSection(central, c, scan);
    auto *measure = sectionGrid();
    buildMeasureSection(central, c, measure);
    auto *analysis = sectionGrid();
    buildAnalysisSection(central, c, analysis);

    // The trailing stretch keeps the five cards together at the top when the window is taller than
    // they need.
    auto *steps = new QVBoxLayout;
    steps->setSpacing(10);
    steps->addWidget(card(central, c.KMRSetting, analyzer));
    steps->addWidget(card(central, c.TLSSetting, laser));
    steps->addWidget(card(central, c.ScanSetting, scan));
    steps->addWidget(card(central, c.KMRMeasure, measure));
    steps->addWidget(card(central, c.DataSetting, analysis));
    steps->addStretch(1);

    c.DisplayInfo = named<QTextEdit>(central, "DisplayInfo");
    c.DisplayInfo->setReadOnly(true);
    c.DisplayInfo->setMinimumWidth(380);

    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    // Stretch factors of 3 and 2 split the extra width between steps and messages, e.g. about 360
    // and 240 of 600 extra pixels, with DisplayInfo never narrower than 380.
    body->addLayout(steps, 3);
    body->addWidget(c.DisplayInfo, 2);

    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(12);
    page->addWidget(buildHeader(central, c));
    page->addLayout(body, 1);

    // Controls without a caption of their own (lists, fields, units, messages) match the
    // captions; style-sheet rules keep a parent's font from reaching them, so set each.
    QFont base(QStringLiteral("Arial"));
    // This pass runs only after every control exists, so the header buttons, cards and unit labels
    // all get 12-point Arial; RevisionLabel is skipped to keep its 10 points.
    base.setPointSize(12);
    for (QWidget *w : central->findChildren<QWidget *>())
        if (w != c.RevisionLabel)
            w->setFont(base);

    window->setCentralWidget(central);
    return central;
}

} // namespace kmrdemo
