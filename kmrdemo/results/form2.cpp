/*
 * The results window: it builds a plot, tick labels, the channel grid, hidden limit fields and a
 * row of buttons, and reaches the main window only through Form2Hooks. Each hook is optional.
 * Where a hook is empty, the window falls back to its own state: the plot's data, the stored
 * results, language 1, "-3.0", a file dialog or a message box. Every drawing of the plot emits
 * viewDrawn with the visible ranges, and DrawPlotLabels then writes eleven ticks per axis from
 * them. The save actions propose a name in Documents, write a workbook or PNG and report a failure
 * through a hook or a box.
 */
#include "results/form2.h"

#include "mainwindow/language_step.h"
#include "results/channel_table.h"
#include "results/form2_captions.h"
#include "results/plot_image_file.h"
#include "results/plot_labels.h"
#include "results/plot_picture.h"
#include "results/result_workbooks.h"
#include "results/save_names.h"
#include "results/uc_label_rotate.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>

namespace kmrdemo {

namespace {

// Placement of the plot, in pixels of the window.
constexpr int kPlotLeft = 470, kPlotTop = 44, kPlotWidth = 600, kPlotHeight = 440;
// Size of each tick label; the label positions below centre these boxes on their ticks.
constexpr int kTickLabelWidth = 70, kTickLabelHeight = 18;

QLabel *label(QWidget *parent, const char *name, const QString &text = {}) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The buttons share one row at y 590, 134 px apart. Index 7 runs from x 950 to 1078, inside the
// 1090 px window.
QPushButton *button(QWidget *parent, const char *name, const char *text, int index) {
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    b->setGeometry(12 + index * 134, 590, 128, 34);
    return b;
}

} // namespace

Form2::Form2(Form2Hooks hooks, QWidget *parent) : QWidget(parent), hooks_(std::move(hooks)) {
    setObjectName("Form2");
    setWindowTitle("Display Results");
    // Closing unloads the window; the next measurement loads a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(1090, 640);
    buildControls();
}

void Form2::buildControls() {
    picture_ = new PlotPicture(this);
    // One pixel larger each way than the plot, so the last ticks at kPlotLeft + 600 and kPlotTop +
    // 440 fall inside the picture.
    picture_->setGeometry(kPlotLeft, kPlotTop, kPlotWidth + 1, kPlotHeight + 1);
    // The plot reads the repeat stop flag through this source; with no hook it reads 0.
    picture_->setRepeatStopSource([this] { return hooks_.repeatStop ? hooks_.repeatStop() : 0; });
    connect(picture_, &PlotPicture::viewDrawn, this, &Form2::DrawPlotLabels);

    // Eleven labels per axis for ticks 0 to 10. All labels of one axis share one object name and
    // differ by their Index property.
    for (int i = 0; i <= 10; ++i) {
        QLabel *w = label(this, "Label1");
        w->setProperty("Index", i);
        w->setAlignment(Qt::AlignCenter);
        wavelengthLabels_[std::size_t(i)] = w;
        QLabel *l = label(this, "Label2");
        l->setProperty("Index", i);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        levelLabels_[std::size_t(i)] = l;
    }
    title_ = label(this, "Label4");
    title_->setAlignment(Qt::AlignCenter);
    title_->setGeometry(kPlotLeft, 12, kPlotWidth, 26);
    wavelengthTitle_ = label(this, "WLLabel", " Wavelength (nm) ");
    wavelengthTitle_->setAlignment(Qt::AlignCenter);
    levelTitle_ = new ucLabelRotate(this);
    levelTitle_->setObjectName("RotateLabel");
    // The level axis title is drawn turned 270 degrees. It starts with the insertion-loss caption,
    // and DrawPlotLabels switches it by mode.
    levelTitle_->SetCaptionAndAngleDeg(kInsertionLossAxisTitle, 270.0f);

    resultLabel_ = label(this, "ResultLabel");
    resultLabel_->setGeometry(12, 19, 345, 26);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("MSFlexGrid1");
    grid_->setGeometry(12, 48, 345, 433);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The limit feature works without being shown.
    const char *limitNames[2] = {"LimitText1", "LimitText2"};
    // Design-time limits in nm. The hidden fields are still read by lowerLimitText and
    // upperLimitText and written by setLimitTexts.
    const char *limitDesign[2] = {"1260.000", "1340.000"};
    const char *ilNames[2] = {"ILText1", "ILText2"};
    for (int i = 0; i < 2; ++i) {
        limitText_[i] = new QLineEdit(limitDesign[i], this);
        limitText_[i]->setObjectName(limitNames[i]);
        ilText_[i] = new QLineEdit("0.00", this);
        ilText_[i]->setObjectName(ilNames[i]);
        QLabel *caption3 = label(this, "Label3");
        caption3->setProperty("Index", i);
        for (QWidget *w : {static_cast<QWidget *>(limitText_[i]),
                           static_cast<QWidget *>(ilText_[i]), static_cast<QWidget *>(caption3)})
            w->hide();
    }
    label(this, "WLSpan", "WL Points")->hide();
    label(this, "ILoss", "IL Values")->hide();
    auto *shape = new QFrame(this);
    shape->setObjectName("Shape1");
    shape->hide();

    QPushButton *zoom = button(this, "ZoomPlot", "Zoom In", 0);
    QPushButton *pan = button(this, "PanPlot", "Pan Plot", 1);
    QPushButton *normal = button(this, "NormalPlot", "Normal", 2);
    QPushButton *repeat = button(this, "RepeatabilityTest", "Repeatability Test", 3);
    // Checkable, so its toggled state holds repeatSave_ at 1 while the button is down and 0 when
    // it is up.
    repeat->setCheckable(true);
    QPushButton *stop = button(this, "StopMeasure", "Stop Measure", 4);
    QPushButton *saveSpectrum = button(this, "SaveSpectrum", "Save Spectrum", 5);
    QPushButton *saveAnalysis = button(this, "SaveAnalysis", "Save Results", 6);
    QPushButton *closeForm = button(this, "CloseForm2", "Close Form", 7);

    connect(zoom, &QPushButton::clicked, picture_, &PlotPicture::ZoomPlot);
    connect(pan, &QPushButton::clicked, picture_, &PlotPicture::PanPlot);
    connect(normal, &QPushButton::clicked, picture_, &PlotPicture::NormalPlot);
    connect(repeat, &QPushButton::toggled, this, [this](bool down) { repeatSave_ = down ? 1 : 0; });
    // Stop Measure only calls releaseRepeat; with no hook it does nothing.
    connect(stop, &QPushButton::clicked, this, [this] {
        if (hooks_.releaseRepeat)
            hooks_.releaseRepeat();
    });
    connect(saveSpectrum, &QPushButton::clicked, this, &Form2::SaveSpectrum);
    connect(saveAnalysis, &QPushButton::clicked, this, &Form2::SaveAnalysis);
    connect(closeForm, &QPushButton::clicked, this, &QWidget::close);

    // Before the first drawing the ticks sit at their places with no text.
    DrawPlotLabels(0, 0, 0, 0);
}

SpectrumMode Form2::mode() const {
    // Without a hook the spectrum counts as device loss, which picks the insertion-loss axis title
    // and the "Ins. Loss" column.
    return hooks_.spectrumMode ? hooks_.spectrumMode() : SpectrumMode::DeviceLoss;
}

void Form2::PlotSpectrum(std::span<const float> wavelength, std::span<const float> level,
                         int dataKind) {
    picture_->PlotSpectrum(wavelength, level, dataKind);
}

void Form2::DrawPlotLabels(double wavelengthStart, double wavelengthSpan, double levelTop,
                           double levelSpan) {
    // A zero wavelength span means nothing is drawn yet. The tick texts are blanked, but the
    // labels are still laid out.
    const bool drawn = wavelengthSpan != 0.0;
    const PlotLabelTexts t = plotLabelTexts(wavelengthStart, wavelengthSpan, levelTop, levelSpan);
    title_->setText(
        QString::fromStdString(plotTitle(hooks_.channelIndex ? hooks_.channelIndex() : 0)));
    for (int i = 0; i <= 10; ++i) {
        QLabel *w = wavelengthLabels_[std::size_t(i)];
        w->setText(drawn ? QString::fromStdString(t.wavelength[std::size_t(i)]) : QString());
        // Tick i sits at kPlotLeft + i * 60 with the 70 px label centred on it; for example, tick
        // 5 starts at x 470 + 300 - 35 = 735.
        w->setGeometry(kPlotLeft + i * kPlotWidth / 10 - kTickLabelWidth / 2,
                       kPlotTop + kPlotHeight + 4, kTickLabelWidth, kTickLabelHeight);
        QLabel *l = levelLabels_[std::size_t(i)];
        l->setText(drawn ? QString::fromStdString(t.level[std::size_t(i)]) : QString());
        // Level ticks run down the left side, 44 px apart; tick 10 starts at y 44 + 440 - 9 = 475.
        l->setGeometry(kPlotLeft - kTickLabelWidth - 4,
                       kPlotTop + i * kPlotHeight / 10 - kTickLabelHeight / 2, kTickLabelWidth,
                       kTickLabelHeight);
    }
    // Centred under the tick row: x 470 + 300 - 120 = 650 and y 44 + 440 + 4 + 18 + 4 = 510.
    wavelengthTitle_->setGeometry(kPlotLeft + kPlotWidth / 2 - 120,
                                  kPlotTop + kPlotHeight + 4 + kTickLabelHeight + 4, 240, 24);
    // A 30 px column left of the level ticks, at x 470 - 70 - 4 - 34 = 362.
    levelTitle_->setGeometry(kPlotLeft - kTickLabelWidth - 4 - 34, kPlotTop, 30, kPlotHeight);
    levelTitle_->setCaption(mode() == SpectrumMode::LaserPower ? kPowerAxisTitle
                                                               : kInsertionLossAxisTitle);
}

void Form2::FillChannelTable(const ChannelResults &results, int channelCount) {
    // The copies are kept first, so SaveAnalysis without a hook writes the same rows the table
    // shows.
    setChannelResults(results, channelCount);
    const QString text8 = hooks_.text8 ? hooks_.text8() : QString("-3.0");
    const int language = hooks_.languageMode ? hooks_.languageMode() : 1;
    resultLabel_->setText(
        QString::fromStdString(resultLabelCaption(text8.toStdString(), language)));
    // Qualified so that the free function in channel_table.h runs, not this member.
    kmrdemo::FillChannelTable(*grid_, channelTableText(results, channelCount, mode()));
    grid_->setCurrentItem(nullptr);
    // The widths are set after each fill and add up to 326 of the grid's 345 px, with the
    // horizontal scroll bar off.
    const int widths[kChannelTableColumns] = {30, 74, 74, 72, 76};
    for (int c = 0; c < kChannelTableColumns; ++c)
        grid_->setColumnWidth(c, widths[c]);
}

void Form2::setChannelResults(const ChannelResults &results, int channelCount) {
    results_ = results;
    channelCount_ = channelCount;
}

QString Form2::lowerLimitText() const {
    return limitText_[0]->text();
}
QString Form2::upperLimitText() const {
    return limitText_[1]->text();
}

void Form2::setLimitTexts(const QString &lower, const QString &upper) {
    limitText_[0]->setText(lower);
    limitText_[1]->setText(upper);
}

void Form2::setLimitPowerTexts(const QString &lower, const QString &upper) {
    ilText_[0]->setText(lower);
    ilText_[1]->setText(upper);
}

void Form2::applyLanguage(int languageMode, const QString &text8) {
    applyCaptions(this, form2Captions(), languageMode);
    // The result caption is rebuilt from text8 in the new language, and its font is set after the
    // captions are applied.
    resultLabel_->setText(resultLabelLanguageCaption(text8, languageMode));
    QFont font = resultLabel_->font();
    font.setFamily(QString::fromLatin1(kCaptionFont));
    font.setPointSize(kResultLabelPointSize);
    resultLabel_->setFont(font);
}

// Without a filter, the dialog offers Excel workbooks first.
QString Form2::chooseFile(const QString &proposed) {
    return chooseFile(proposed, "Excel Workbook (*.xlsx);;All Files (*)");
}

QString Form2::chooseFile(const QString &proposed, const QString &filter) {
    // The hook replaces the dialog and gets only the proposed path, not the filter. An empty
    // return counts as cancelled, and callers then save nothing.
    if (hooks_.chooseSaveFile)
        return hooks_.chooseSaveFile(proposed);
    return QFileDialog::getSaveFileName(this, QString(), proposed, filter);
}

void Form2::reportFailure(const SaveStatus &status) {
    const QString message =
        QString::fromStdString(status.text(hooks_.languageMode ? hooks_.languageMode() : 1));
    if (hooks_.reportSaveFailure)
        hooks_.reportSaveFailure(message);
    else
        QMessageBox::critical(this, " Warning ", message);
}

namespace {
QString documentsPath(const std::string &name) {
    // Falls back to the home folder when Qt finds no Documents folder, so the proposal is always a
    // full path.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QString::fromStdString(name));
}
} // namespace

void Form2::SaveSpectrum() {
    const QString path = chooseFile(documentsPath(spectrumWorkbookName(localNow())));
    if (path.isEmpty())
        return;
    // The plot's own data are saved unless the heldSpectrum hook supplies them.
    HeldSpectrum held{picture_->plotWavelength(), picture_->plotLevel()};
    if (hooks_.heldSpectrum)
        held = hooks_.heldSpectrum();
    const SaveStatus s =
        SaveSpectrumWorkbook(path.toStdString(), held.wavelength, held.level, mode());
    if (!s.ok)
        reportFailure(s);
}

void Form2::SaveAnalysis() {
    const QString path = chooseFile(documentsPath(analysisWorkbookName(localNow())));
    if (path.isEmpty())
        return;
    // Points at the stored results. A hook may return a null pointer instead, and then the empty
    // list "none" is saved.
    HeldResults held{&results_, channelCount_};
    if (hooks_.heldResults)
        held = hooks_.heldResults();
    const ChannelResults none;
    const SaveStatus s = SaveAnalysisWorkbook(
        path.toStdString(), held.results != nullptr ? *held.results : none, held.channelCount);
    if (!s.ok)
        reportFailure(s);
}

QRect Form2::plotArea() const {
    // The bounding rectangle of the picture, the titles and all tick labels, which is the part
    // both the PNG and the context menu use.
    QRect area = picture_->geometry();
    for (const QWidget *w :
         {static_cast<const QWidget *>(title_), static_cast<const QWidget *>(wavelengthTitle_),
          static_cast<const QWidget *>(levelTitle_)})
        area |= w->geometry();
    for (int i = 0; i <= 10; ++i)
        area |= wavelengthLabels_[std::size_t(i)]->geometry() |
                levelLabels_[std::size_t(i)]->geometry();
    return area;
}

QImage Form2::plotImage() {
    // The window paints that part of itself: the file shows exactly what the operator sees.
    const QRect area = plotArea();
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: a 700 by 540 area at ratio 1.5 gives a 1050 by 810 image.
    QImage image(area.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Filled with the window background first, so gaps between the widgets do not keep
    // uninitialised pixels.
    image.fill(palette().color(backgroundRole()));
    // QRegion(area) picks the part of the window in window coordinates, and QPoint() puts its
    // top-left at the image's origin.
    render(&image, QPoint(), QRegion(area));
    return image;
}

void Form2::SavePlotPicture() {
    const QString path =
        chooseFile(documentsPath(plotPictureName(localNow())), "PNG Image (*.png);;All Files (*)");
    if (path.isEmpty())
        return;
    // Any non-empty text from writePngFile is treated as a failure and reported together with the
    // path.
    const QString why = writePngFile(plotImage(), path);
    if (!why.isEmpty())
        reportFailure(SaveStatus::failure(Message::PlotPictureNotSaved,
                                          {path.toStdString(), why.toStdString()}));
}

void Form2::contextMenuEvent(QContextMenuEvent *event) {
    // The plot takes no mouse input in normal mode, so its right clicks arrive here.
    if (!plotArea().contains(event->pos())) {
        event->ignore();
        return;
    }
    const bool chinese = hooks_.languageMode && hooks_.languageMode() == 2;
    QMenu menu(this);
    menu.setObjectName("PlotMenu");
    menu.setFont(QFont(QString::fromLatin1(kCaptionFont), kSavePlotPictureCaption.pointSize));
    QAction *save = menu.addAction(QString::fromUtf8(chinese ? kSavePlotPictureCaption.chinese
                                                             : kSavePlotPictureCaption.english));
    save->setObjectName(kSavePlotPictureCaption.control);
    // exec returns the chosen action, or null when the menu is dismissed, so only choosing the
    // item saves.
    if (menu.exec(event->globalPos()) == save)
        SavePlotPicture();
}

} // namespace kmrdemo
