/*
 * Supplies the results window's caption rows and the ResultLabel text that the language step
 * writes.
 */
#include "results/form2_captions.h"

#include <array>

namespace kmrdemo {

namespace {

// Ten rows, each an object name of the window followed by its two captions and the number 12.
constexpr std::array<CaptionRow, 10> kForm2 = {{
    {"ZoomPlot", "Zoom In", "放大显示", 12},
    {"PanPlot", "Pan Plot", "移动显示", 12},
    {"NormalPlot", "Normal", "正常显示", 12},
    {"StopMeasure", "Stop Measure", "停止测量", 12},
    {"SaveSpectrum", "Save Spectrum", "保存光谱", 12},
    {"CloseForm2", "Close Form", "关闭显示", 12},
    {"RepeatabilityTest", "Repeatability Test", "重复性测量", 12},
    {"SaveAnalysis", "Save Results", "保存结果", 12},
    {"WLSpan", "WL Points", "波长位置", 12},
    {"ILoss", "IL Values", "插损数值", 12},
}};

} // namespace

std::span<const CaptionRow> form2Captions() {
    return kForm2;
}

// Only language mode 2 gives the second form; every other mode, 0 and 1 included, gets the English
// sentence.
QString resultLabelLanguageCaption(const QString &text8, int languageMode) {
    if (languageMode == 2)
        return QString::fromUtf8("在 ") + text8 + QString::fromUtf8(" dB Down 的分析结果");
    return "Analysis results at " + text8 + " dB down";
}

} // namespace kmrdemo
