/*
 * Turns the shared settings into a measurement request, copying the sweep and analysis fields as
 * they are. Background handling is set only in Device mode, where taking a reference wins over
 * removing one. Removal passes the selected channel's stored background, so channel 1 reads index
 * 0.
 */
#include "instrument_settings.h"

namespace kmrd {

station::MeasurementRequest BuildRequest(const InstrumentSettings &settings, bool takeReference,
                                         const Backgrounds &backgrounds) {
    station::MeasurementRequest r;
    r.mode = settings.mode;
    r.startNm = settings.startNm;
    r.stopNm = settings.stopNm;
    r.speedNmPerS = settings.speedNmPerS;
    r.points = settings.points;
    r.averages = settings.averages;
    r.channel = settings.channel;
    r.analysis.direction = settings.direction;
    r.analysis.levelDb = settings.levelDb;
    if (settings.mode == station::MeasurementMode::Device) {
        if (takeReference) {
            r.background = station::BackgroundHandling::TakeAsBackground;
        } else if (settings.removeReference) {
            r.background = station::BackgroundHandling::Remove;
            r.backgroundDb = backgrounds[static_cast<size_t>(settings.channel - 1)];
        }
    }
    return r;
}

} // namespace kmrd
