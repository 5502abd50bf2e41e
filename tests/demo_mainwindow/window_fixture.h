// A main window started against kmrsim (or an empty COM folder), with every modal box it
// raises closed and recorded, for the main window's tests.
#pragma once

#include "mainwindow/form1.h"
#include "sim_process.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kmrtest {

struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon;
};

// Closes each modal message box as soon as it is up, keeping what it said.
class BoxWatcher {
public:
    BoxWatcher();
    const std::vector<SeenBox> &boxes() const { return boxes_; }
    // File dialogs are answered with this path (cancelled while it is empty).
    void answerFileDialogsWith(const QString &path) { fileAnswer_ = path; }
    QString fileDialogFilter() const { return fileFilter_; }

private:
    QTimer timer_;
    std::vector<SeenBox> boxes_;
    QString fileAnswer_, fileFilter_;
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    // kmrsim with these options, then the window and its start-up.
    void startWithSim(std::vector<std::string> simArgs = {});
    // No device at all: an empty COM folder.
    void startWithoutDevices();
    void openWindow(const QString &libraryPath);

    kmrdemo::Form1Controls &c() { return form->context().c; }
    kmrdemo::Form1Context &ctx() { return form->context(); }
    QString info() const;
    QColor infoColor() const;
    // Clicks an enabled control as the operator does and lets the window settle.
    void click(QAbstractButton *button);
    // Sets the toggle or box to the position given by clicking it when needed.
    void clickTo(QAbstractButton *button, bool checked);
    // Connects to the analyzer on COM6; false (with the reason recorded) when the library
    // and simulator cannot connect yet.
    bool setPortAndConnect();
    bool boxesEmpty() const { return watcher->boxes().empty(); }

    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<TempComDir> emptyDir;
    std::unique_ptr<kmrdemo::LumavoLibrary> library;
    std::unique_ptr<kmrdemo::Form1> form;
    std::vector<QString> libraryReports;
    std::unique_ptr<BoxWatcher> watcher;
};

QColor fromWin(std::uint32_t bgr);
QColor buttonColor(const QWidget *button);

} // namespace kmrtest
