// A LaserView that records what the link did to the window, for the tests to inspect.
#pragma once

#include "laser/laser_view.h"
#include "qstring_print.h"

#include <QStringList>
#include <map>
#include <vector>

namespace kmrtest {

// One ShowInfo call: the text, colour and point size as passed.
struct InfoWrite {
    QString text;
    station::InfoColor color;
    int pointSize;
};

// Records what the link did to one port list; colored turns true only once SetPortListColor is
// called, and clears counts the ClearPortList calls.
struct PortListState {
    QStringList entries;
    QString shown;
    bool colored = false;
    station::InfoColor color = station::InfoColor::Black;
    int clears = 0;
};

class RecordingView : public station::LaserView {
public:
    // Both lists start with COM1 to COM30, the analyzer list showing COM6 and the laser list COM7,
    // the ports the link tests open.
    RecordingView() {
        // The window's design-time lists: COM1..COM30, COM6 / COM7 shown.
        for (auto list : {station::PortList::Analyzer, station::PortList::Laser}) {
            for (int i = 1; i <= 30; ++i)
                lists[list].entries << QStringLiteral("COM%1").arg(i);
            lists[list].shown = list == station::PortList::Analyzer ? "COM6" : "COM7";
        }
    }

    void ShowInfo(const QString &text, station::InfoColor color, int pointSize) override {
        info.push_back({text, color, pointSize});
    }
    void ShowCriticalBox(const QString &title, const QString &text) override {
        // Title and text are stored joined by "|", so a test compares one string per box.
        boxes << title + "|" + text;
    }
    // SetTlsWavelength's input comes from text4, which is "1300" until a test sets it.
    QString SingleWavelengthText() const override { return text4; }
    void SetSweepSpeedText(const QString &text) override { text3 = text; }
    bool LaserUsed() const override { return checkTls; }
    void ClearPortList(station::PortList list) override {
        lists[list].entries.clear();
        ++lists[list].clears;
    }
    void SetPortListColor(station::PortList list, station::InfoColor color) override {
        lists[list].colored = true;
        lists[list].color = color;
    }
    void AddPortEntry(station::PortList list, const QString &entry) override {
        lists[list].entries << entry;
    }
    void ShowPortEntry(station::PortList list, const QString &entry) override {
        lists[list].shown = entry;
    }

    // Empty when nothing has been shown yet.
    QString lastInfo() const { return info.empty() ? QString() : info.back().text; }

    std::vector<InfoWrite> info;
    QStringList boxes;
    QString text4 = "1300";
    QString text3 = "100";
    bool checkTls = true;
    // std::map's operator[] creates a default PortListState for a list the first time it is used.
    std::map<station::PortList, PortListState> lists;
};

} // namespace kmrtest
