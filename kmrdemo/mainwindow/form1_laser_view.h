// The main window as the laser link sees it: DisplayInfo, the port lists and the fields
// the link reads or writes.
#pragma once

#include "laser/laser_view.h"
#include "station_names.h"

class QComboBox;

namespace kmrdemo {

struct Form1Context;

class Form1LaserView final : public LaserView {
public:
    explicit Form1LaserView(Form1Context &ctx) : ctx_(ctx) {}

    void ShowInfo(const QString &text, InfoColor color, int pointSize) override;
    void ShowCriticalBox(const QString &title, const QString &text) override;
    QString SingleWavelengthText() const override;
    void SetSweepSpeedText(const QString &text) override;
    bool LaserUsed() const override;
    void ClearPortList(PortList list) override;
    void SetPortListColor(PortList list, InfoColor color) override;
    void AddPortEntry(PortList list, const QString &entry) override;
    void ShowPortEntry(PortList list, const QString &entry) override;

private:
    QComboBox *combo(PortList list) const;
    Form1Context &ctx_;
};

} // namespace kmrdemo
