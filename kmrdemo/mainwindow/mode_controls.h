// Measurement settings: direction, the three mode boxes (they exclude each other), the
// background options and the power reference options.
#pragma once

namespace kmrdemo {

struct Form1Context;

class ModeControls {
public:
    explicit ModeControls(Form1Context &ctx) : ctx_(ctx) {}
    void connectSignals();

    void chooseDirection(int direction); // Reflection 0, Transmission 1
    void powerMeterClicked();
    void alignModeClicked();
    void deviceModeClicked();
    void takeBackgroundChosen();
    void measureSpectrumChosen();
    void basePowerClicked();
    void ref0PowerClicked();

private:
    void readChannelIndex();
    Form1Context &ctx_;
};

} // namespace kmrdemo
