// Form1, the operator program's main window: a guided sequence from the analyzer's port
// to a measurement. The steps live in their role classes; this class wires them up.
#pragma once

#include "laser/tls_link.h"
#include "mainwindow/analyzer_controls.h"
#include "mainwindow/form1_context.h"
#include "mainwindow/form1_laser_view.h"
#include "mainwindow/laser_controls.h"
#include "mainwindow/measure_controls.h"
#include "mainwindow/mode_controls.h"
#include "station_names.h"

#include <QMainWindow>
#include <QPointer>

namespace kmrdemo {

class Form2;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(LumavoLibrary &library, QWidget *parent = nullptr);
    ~Form1() override;

    // The window's load step: welcome text, captions, disabled set, library, discovery.
    void startUp();
    // CloseExit: stop and release the analyzer, switch the laser off, close, end.
    void closeExit();

    Form1Context &context() { return ctx_; }
    // The results window, created (not shown) when first needed.
    Form2 &results();
    TlsLink &laserLink() { return link_; }
    MeasureControls &measurement() { return measure_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void runExitStep();

    Form1Context ctx_;
    Form1LaserView view_;
    TlsLink link_;
    AnalyzerControls analyzer_;
    LaserControls laserControls_;
    ModeControls modes_;
    MeasureControls measure_;
    // Form2 may delete itself when closed; the pointer then turns null.
    QPointer<Form2> results_;
    bool exitDone_ = false;
};

} // namespace kmrdemo
