// What the laser link does to the main window, kept abstract so the link runs and is
// tested without widgets. The main window implements it on its controls.
#pragma once

#include <QString>

namespace station {

enum class InfoColor { Black, Blue, Red };
enum class PortList { Analyzer, Laser }; // ComboBoxKMRCOM, ComboBoxTLSCOM

class LaserView {
public:
    virtual ~LaserView() = default;

    // Replaces DisplayInfo's text; pointSize 0 leaves the font size as it is.
    virtual void ShowInfo(const QString &text, InfoColor color, int pointSize) = 0;
    // A modal box with the critical icon.
    virtual void ShowCriticalBox(const QString &title, const QString &text) = 0;

    virtual QString SingleWavelengthText() const = 0;        // Text4
    virtual void SetSweepSpeedText(const QString &text) = 0; // Text3
    virtual bool LaserUsed() const = 0;                      // CheckTLS ticked

    virtual void ClearPortList(PortList list) = 0;
    virtual void SetPortListColor(PortList list, InfoColor color) = 0;
    virtual void AddPortEntry(PortList list, const QString &entry) = 0;
    virtual void ShowPortEntry(PortList list, const QString &entry) = 0;
};

} // namespace station
