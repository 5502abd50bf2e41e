/*
 * Routes the library's message and file-open callbacks to Qt dialogs. install stores the parent
 * window and hands both free functions to the library. Each callback checks canShowDialogs, then
 * runs its dialog through runOnGuiThread, which calls directly on the GUI thread or posts a
 * blocking queued call from any other thread so that the caller waits. While dialogs are off,
 * messages go to standard error and the file chooser returns 0. toQtFilter converts the library's
 * filter string before the open dialog sees it.
 */
#include "mainwindow/library_dialogs.h"

#include "library/lumavo_library.h"
#include "station_names.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>

namespace kmrdemo::library_dialogs {

namespace {

// Atomic because it is written on the GUI thread and read by the hooks on whatever thread the
// library calls from.
std::atomic<bool> g_showDialogs{true};
// Written once on the GUI thread before the hooks are installed, read on the GUI thread.
QPointer<QWidget> g_parent;

// Without an application object there is no GUI thread to run a dialog on, so the hooks act as if
// dialogs were off.
bool canShowDialogs() {
    return g_showDialogs.load() && QCoreApplication::instance() != nullptr;
}

// Runs job on the GUI thread; a caller on another thread waits until it has run.
void runOnGuiThread(const std::function<void()> &job) {
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call made from the GUI thread itself would wait on its own event loop, so
    // a caller already on that thread runs job directly.
    if (QThread::currentThread() == app->thread())
        job();
    else
        QMetaObject::invokeMethod(app, job, Qt::BlockingQueuedConnection);
}

void messageHandler(const char *title, const char *text, int icon) {
    const QString boxTitle = QString::fromUtf8(title != nullptr ? title : "");
    const QString boxText = QString::fromUtf8(text != nullptr ? text : "");
    if (!canShowDialogs()) {
        std::fprintf(stderr, "%s: %s\n", boxTitle.toLocal8Bit().constData(),
                     boxText.toLocal8Bit().constData());
        return;
    }
    runOnGuiThread([&] {
        // The icon codes are 0 for critical and 1 for warning; any other value gives information.
        const QMessageBox::Icon boxIcon = icon == 0   ? QMessageBox::Critical
                                          : icon == 1 ? QMessageBox::Warning
                                                      : QMessageBox::Information;
        QMessageBox box(boxIcon, boxTitle, boxText, QMessageBox::Ok, g_parent.data());
        box.setObjectName("LumavoMessageBox");
        box.exec();
    });
}

int fileChooser(const char *filter, const char *initialName, char *pathOut, int pathOutSize) {
    // Returns 0, meaning nothing was chosen, for a missing or empty buffer or while dialogs are
    // off.
    if (pathOut == nullptr || pathOutSize <= 0 || !canShowDialogs())
        return 0;
    QString chosen;
    runOnGuiThread([&] {
        chosen = QFileDialog::getOpenFileName(
            g_parent.data(), QStringLiteral("Open"),
            QString::fromUtf8(initialName != nullptr ? initialName : ""),
            toQtFilter(QString::fromUtf8(filter != nullptr ? filter : "")));
    });
    const QByteArray bytes = chosen.toUtf8();
    // A cancelled dialog gives an empty path. A path that would not fit with its terminating zero
    // is refused rather than cut: with pathOutSize 10, at most 9 bytes plus the zero are accepted.
    if (bytes.isEmpty() || bytes.size() >= pathOutSize)
        return 0;
    // The +1 also copies the terminating zero that QByteArray keeps after its data.
    std::memcpy(pathOut, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return 1;
}

} // namespace

QString toQtFilter(const QString &filter) {
    if (!filter.contains('|'))
        return filter;
    // Windows filters alternate description and pattern: "Desc|*.x;*.y|Other|*.*||".
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList qtFilters;
    // Entries are read in pairs, and a trailing description without a pattern is dropped. For
    // example, "Clocks (*.fclk)|*.fclk||" gives "Clocks (*.fclk)", because that description
    // already contains its pattern.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // Qt separates patterns with spaces where the Windows form uses semicolons, so "*.x;*.y"
        // becomes "*.x *.y".
        const QString patterns = QString(parts[i + 1]).replace(';', ' ').trimmed();
        qtFilters << (description.contains(patterns) ? description
                                                     : description + " (" + patterns + ")");
    }
    return qtFilters.join(";;");
}

void install(LumavoLibrary &library, QWidget *parent) {
    // Dialogs are switched back on each time the hooks are installed.
    g_parent = parent;
    g_showDialogs = true;
    library.Set_Message_Handler(&messageHandler);
    library.Set_File_Chooser(&fileChooser);
}

void setShowDialogs(bool show) {
    g_showDialogs = show;
}

} // namespace kmrdemo::library_dialogs
