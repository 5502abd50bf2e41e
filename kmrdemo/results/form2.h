// Form2, the results window: the plot with its tick labels and axis titles, the channel
// table, the plot mode buttons, the repeatability toggle, stop, save and close. The
// measurement cycle calls PlotSpectrum, FillChannelTable and the limit accessors; what the
// window needs from the main window comes in through Form2Hooks.
#pragma once

#include "measure/spectrum_analysis.h"
#include "results/save_status.h"
#include "results/spectrum_mode.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kmrdemo {

class PlotPicture;
class ucLabelRotate;

// What the program holds for the savers: its spectrum arrays and its last analysis.
struct HeldSpectrum {
    std::span<const float> wavelength, level;
};
struct HeldResults {
    const ChannelResults *results = nullptr;
    int channelCount = 0;
};

struct Form2Hooks {
    std::function<int()> repeatStop;            // RepeatStop of the main window
    std::function<void()> releaseRepeat;        // StopMeasure: RepeatMeasure's value to false
    std::function<SpectrumMode()> spectrumMode; // which mode box is ticked
    std::function<QString()> text8;             // the bandwidth level text
    std::function<int()> languageMode;
    std::function<int()> channelIndex;
    // The save dialog: the chosen path, or an empty string when cancelled. Unset: a
    // QFileDialog.
    std::function<QString(const QString &proposedPath)> chooseSaveFile;
    // A save that failed. Unset: a critical message box.
    std::function<void(const QString &message)> reportSaveFailure;
    // The savers write these, so a window loaded again after a close saves the program's
    // last spectrum and results, not its own empty copies. Unset: what this window drew.
    std::function<HeldSpectrum()> heldSpectrum;
    std::function<HeldResults()> heldResults;
};

class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(Form2Hooks hooks, QWidget *parent = nullptr);

    // Draws the spectrum (see PlotPicture) and the labels around it.
    void PlotSpectrum(std::span<const float> wavelength, std::span<const float> level,
                      int dataKind);
    // Fills MSFlexGrid1 and ResultLabel; the results are kept for SaveAnalysis.
    void FillChannelTable(const ChannelResults &results, int channelCount);
    // The analysis' latest results, for SaveAnalysis, when the table is not refilled (an
    // analysis without channels leaves the table but sets ChannelCount to 0).
    void setChannelResults(const ChannelResults &results, int channelCount);

    // LimitText1/2 (set by the cycle, read by the analysis) and ILText1/2 (its output).
    QString lowerLimitText() const;
    QString upperLimitText() const;
    void setLimitTexts(const QString &lower, const QString &upper);
    void setLimitPowerTexts(const QString &lower, const QString &upper);

    // 1 while RepeatabilityTest is down.
    std::int16_t RepeatSave() const { return repeatSave_; }

    // The language step's rows for this window, with ResultLabel from text8.
    void applyLanguage(int languageMode, const QString &text8);

    void SaveSpectrum();
    void SaveAnalysis();
    // The plot's context menu: the plot as drawn (title, tick labels, axis titles and
    // picture) into a PNG file.
    void SavePlotPicture();
    // Where the plot and its labels lie in the window, and their picture as drawn.
    QRect plotArea() const;
    QImage plotImage();

    PlotPicture *picture() const { return picture_; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildControls();
    // The save dialog offering files of the filter's kind (chooseFile: workbooks).
    QString chooseFile(const QString &proposed, const QString &filter);
    void DrawPlotLabels(double wavelengthStart, double wavelengthSpan, double levelTop,
                        double levelSpan);
    QString chooseFile(const QString &proposed);
    void reportFailure(const SaveStatus &status);
    SpectrumMode mode() const;

    Form2Hooks hooks_;
    PlotPicture *picture_ = nullptr;
    std::array<QLabel *, 11> wavelengthLabels_{}; // Label1
    std::array<QLabel *, 11> levelLabels_{};      // Label2
    QLabel *title_ = nullptr;                     // Label4
    QLabel *wavelengthTitle_ = nullptr;           // WLLabel
    ucLabelRotate *levelTitle_ = nullptr;         // RotateLabel
    QLabel *resultLabel_ = nullptr;
    QTableWidget *grid_ = nullptr;
    QLineEdit *limitText_[2] = {};
    QLineEdit *ilText_[2] = {};
    std::int16_t repeatSave_ = 0;
    ChannelResults results_;
    int channelCount_ = 0;
};

} // namespace kmrdemo
