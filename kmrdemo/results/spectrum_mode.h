// Which spectrum is on show, by the main window's mode box: CheckAlignMode (the laser's
// power spectrum, dBm) or CheckKMRScanMode (a device's insertion loss, dB).
#pragma once

namespace kmrdemo {

enum class SpectrumMode { LaserPower, DeviceLoss };

} // namespace kmrdemo
