// Production analysis of one spectrum (dB against nm): per channel the figures a DWDM
// component is tested against: levels and insertion loss, centre and peak wavelengths, the
// offset from the ITU grid, bandwidths at several levels, passband ripple, isolation into
// the neighbouring grid channels (one port of a demultiplexer), and in reflection the notch's
// depth and widths. Pure: a request and a spectrum in, figures or a refusal out.
// Formulas and tolerances: docs/ANALYSIS.md.
#pragma once

#include <span>
#include <vector>

namespace station::production {

enum class SpectrumKind { Transmission, Reflection };

struct ProductionRequest {
    SpectrumKind kind = SpectrumKind::Transmission;
    double gridSpacingGHz = 100.0; // 50 or 100
    // Half the grid channel's passband window; 0 takes an eighth of the spacing.
    double passbandHalfWidthGHz = 0.0;
    // Bandwidth levels relative to the peak (transmission) or to the base (reflection).
    std::vector<double> bandwidthLevelsDb = {-0.5, -1.0, -3.0, -20.0, -30.0};
    // A channel is a run of samples above (peak - this) in transmission, or below
    // (base - this) in reflection.
    double channelThresholdDb = 10.0;
    // The peak wavelength is the midpoint of the crossings this far below the peak.
    double peakWindowDb = 0.3;
    // The spectrum is one port of a demultiplexer: one channel, isolation measured.
    bool demuxPort = false;
};

enum class ProductionRefusal {
    None,
    SizeMismatch, // wavelengths and levels differ in count
    TooFewPoints, // fewer than kMinProductionPoints
    NotAscending, // wavelengths not strictly ascending, or not positive
    NotFinite,    // a level or wavelength is NaN or infinite
    BadGrid,      // spacing other than 50 or 100 GHz, or a window past half the spacing
    BadLevels,    // a bandwidth level of 0 or above, or a threshold/window not positive
    NoChannel,    // no pass band (or notch) found
    NotOneChannel // a demultiplexer port with more than one pass band
};

inline constexpr size_t kMinProductionPoints = 16;

// A width at one level; found is false when the level is not reached inside the channel's
// own stretch of spectrum (then the edges are NaN).
struct LevelWidth {
    double levelDb = 0.0;
    bool found = false;
    double leftNm = 0.0;
    double rightNm = 0.0;
    double widthNm = 0.0;
};

struct ChannelFigures {
    // Transmission: the highest level. Reflection: the level beside the notch (its base).
    double peakLevelDb = 0.0;
    // Transmission: the highest loss inside the grid channel's passband window.
    // Reflection: the loss beside the notch (-base).
    double insertionLossDb = 0.0;
    double peakNm = 0.0;   // the top (transmission) or the bottom (reflection)
    double centreNm = 0.0; // midpoint of the -3 dB edges
    double centreTHz = 0.0;
    double leftNm = 0.0, rightNm = 0.0; // the -3 dB edges
    long gridIndex = 0;                 // n of the nearest grid channel
    double gridTHz = 0.0;
    double offsetGHz = 0.0;         // centre minus grid, frequency
    double offsetPm = 0.0;          // centre minus grid, wavelength
    double rippleDb = 0.0;          // max - min inside the passband window (transmission)
    std::vector<LevelWidth> widths; // one per requested level, in order
    // Demultiplexer port only (else NaN): own worst level minus the neighbours' best.
    double adjacentIsolationDb = 0.0;
    double nonAdjacentIsolationDb = 0.0;
    // Reflection only (else NaN): base minus the bottom.
    double notchDepthDb = 0.0;
};

struct ProductionResult {
    ProductionRefusal refusal = ProductionRefusal::None;
    std::vector<ChannelFigures> channels; // ascending in wavelength
};

ProductionResult AnalyseProduction(const ProductionRequest &request, std::span<const double> nm,
                                   std::span<const double> db);

const char *RefusalText(ProductionRefusal refusal);

} // namespace station::production
