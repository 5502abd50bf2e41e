// The controls of the main window, each named (objectName) as the operator program's
// handlers and the tests know it.
#pragma once

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QWidget;

namespace kmrdemo {

struct Form1Controls {
    QLabel *TitleLabel = nullptr;
    QLabel *RevisionLabel = nullptr;
    QLabel *KMRSetting = nullptr;
    QLabel *TLSSetting = nullptr;
    QLabel *ScanSetting = nullptr;
    QLabel *KMRMeasure = nullptr;
    QLabel *DataSetting = nullptr;

    // Analyzer
    QComboBox *ComboBoxKMRCOM = nullptr;
    QPushButton *SetKMRComPort = nullptr;
    QPushButton *SetConnection = nullptr;
    QPushButton *ReadKMRInfo = nullptr;
    QPushButton *StopKMRScan = nullptr;

    // Laser
    QCheckBox *CheckTLS = nullptr;
    QComboBox *ComboBoxTLSCOM = nullptr;
    QPushButton *SetTLSComPort = nullptr;
    QPushButton *ReadTLSInfo = nullptr;
    QPushButton *TLSOnOff = nullptr;       // toggle
    QPushButton *StartStopSweep = nullptr; // toggle

    // Fields: Text[1] .. Text[8] and their captions; index 0 is unused.
    std::array<QLineEdit *, 9> Text{};
    std::array<QLabel *, 9> TextLabel{};
    QLabel *Label1 = nullptr; // "(nm)" of the sweep range
    QLabel *Label5 = nullptr; // "(nm/s)"
    QLabel *PLabel = nullptr; // "(dBm)" or "(dB)" of the power reading
    QComboBox *ChannelID = nullptr;

    // Modes and options
    QCheckBox *CheckPowerMeter = nullptr;
    QCheckBox *CheckAlignMode = nullptr;
    QCheckBox *CheckKMRScanMode = nullptr;
    QCheckBox *CheckRemoveBKG = nullptr;
    QRadioButton *TakeBackground = nullptr;
    QRadioButton *MeasureSpectrum = nullptr;
    QCheckBox *BasePower = nullptr;
    QCheckBox *Ref0Power = nullptr;
    QPushButton *Reflection = nullptr;
    QPushButton *Transmission = nullptr;

    // Measurement and program
    QPushButton *SingleMeasure = nullptr;
    QPushButton *RepeatMeasure = nullptr;  // toggle
    QPushButton *LanguageButton = nullptr; // toggle
    QPushButton *CloseExit = nullptr;
    QTextEdit *DisplayInfo = nullptr;
    // Not a control of the guided sequence: a running sweep's progress, hidden otherwise.
    QProgressBar *MeasureProgress = nullptr;
};

// Builds every control with its design-time contents and lays them out in the five
// sections, top to bottom in the order the operator uses them.
QWidget *buildForm1Controls(QMainWindow *window, Form1Controls &c);

} // namespace kmrdemo
