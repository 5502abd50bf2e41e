// Everything the main window's steps work on: its controls, the shared values, the library
// binding and the message area. One per window; the role classes hold a reference.
#pragma once

#include "laser/laser_values.h"
#include "library/lumavo_library.h"
#include "mainwindow/form1_controls.h"
#include "mainwindow/language_step.h"
#include "mainwindow/message_area.h"
#include "mainwindow/program_state.h"
#include "station_names.h"

#include <QString>

#include <exception>

class QMainWindow;

namespace kmrdemo {

struct Form1Context {
    Form1Context(QMainWindow *w, LumavoLibrary &lib);

    QMainWindow *window;
    Form1Controls c;
    ProgramState state;
    LaserValues laser;
    LumavoLibrary &library;
    MessageArea info;
    LanguageStep language;

    // The text of the language in force.
    QString pick(const char *english, const char *chinese) const {
        return QString::fromUtf8(laser.LanguageMode == 2 ? chinese : english);
    }
    // A run-time fault inside a step: the critical box with the title " Warning ".
    void faultBox(const QString &text) const;

    // Runs a step; a fault inside it shows faultText instead of ending the program.
    template <typename Step> void guarded(const char *faultText, Step &&step) {
        try {
            step();
        } catch (const std::exception &) {
            faultBox(QString::fromUtf8(faultText));
        }
    }
};

} // namespace kmrdemo
