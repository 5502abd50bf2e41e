/*
 * Runs the core's channel analysis on one spectrum and turns its result into the window's texts
 * and table rows. The level and limit fields are read as leading numbers. The core answers with
 * either a refusal or channel rows and limit levels. A refusal becomes a message built from its
 * counts and leaves results untouched. Rows and levels are formatted to three decimals and copied
 * into results in a way that depends on the direction.
 */
#include "measure/spectrum_analysis.h"

#include "text/number_text.h"
#include "ui/message_texts.h"

namespace kmrdemo {

AnalysisOutcome AnalyzeSpectrum(const AnalysisInput &in, ChannelResults &results) {
    station::AnalysisSettings settings;
    settings.direction = in.direction == kTransmission ? station::AnalysisDirection::Transmission
                                                       : station::AnalysisDirection::Reflection;
    // "-3.0" in the level field asks for the edges 3 dB below the top.
    settings.levelDb = -station::leadingNumber(in.dBDownText);
    settings.lowerLimitNm = station::leadingNumber(in.lowerLimitText);
    settings.upperLimitNm = station::leadingNumber(in.upperLimitText);
    const station::ChannelAnalysis analysis =
        station::AnalyzeChannels(in.wavelength, in.power, settings);

    AnalysisOutcome out;
    // Each refusal returns early with analysed false and the IL texts empty, so the caller's rows
    // stay as they were.
    switch (analysis.refusal) {
    case station::AnalysisRefusal::LengthMismatch:
        out.displayInfo = messageText(
            Message::LengthsDiffer, in.languageMode,
            {std::to_string(analysis.wavelengthCount), std::to_string(analysis.levelCount)});
        return out;
    case station::AnalysisRefusal::TooFewPoints:
        out.displayInfo = messageText(
            Message::TooFewPoints, in.languageMode,
            {std::to_string(analysis.levelCount), std::to_string(station::kMinAnalysisPoints)});
        return out;
    case station::AnalysisRefusal::WavelengthsNotRising:
        out.displayInfo = messageText(Message::WavelengthsNotRising, in.languageMode,
                                      {station::formatFixed(analysis.stepNm, 4)});
        return out;
    case station::AnalysisRefusal::None:
        break;
    }
    out.analysed = true;
    // The limit levels are formatted only after a successful analysis, for example 1.23456 gives
    // "1.235".
    out.lowerILText = station::formatFixed(analysis.lowerLimitLevel, 3);
    out.upperILText = station::formatFixed(analysis.upperLimitLevel, 3);
    const auto rowOf = [](const station::ChannelRow &row) {
        return ChannelRow{row.centreNm, row.bandwidthNm, row.levelDb};
    };
    if (in.direction == kTransmission) {
        out.displayInfo = " Transmission channel";
        // No channel found: the previous rows stay, as the table keeps them.
        if (!analysis.channels.empty()) {
            // Found channels replace the whole list, so a run with 2 channels after one with 5
            // leaves exactly 2 rows.
            results.clear();
            for (const station::ChannelRow &row : analysis.channels)
                results.push_back(rowOf(row));
        }
    } else {
        out.displayInfo = " Reflection channel";
        // The reflection table is sized to the spectrum: one row per point but the first.
        results.assign(in.power.size() - 1, ChannelRow{});
        // Only the first channel lands in row 0, and every other row stays zero. For example, a
        // 1001-point spectrum with 3 channels gives 1000 rows of which only row 0 is filled, while
        // channelCount below still reports 3.
        if (!analysis.channels.empty())
            results[0] = rowOf(analysis.channels[0]);
    }
    out.channelCount = int(analysis.channels.size());
    return out;
}

} // namespace kmrdemo
