/*
 * Provides the harness for the main window tests: one QApplication is made on the first suite
 * set-up and deleted by a global test environment after the last case. Each case builds a
 * BoxWatcher, the library and the window in openWindow, then starts the window up, and TearDown
 * destroys them again in a set order. The watcher's 20 ms timer answers any modal file dialog with
 * a preset path, or cancels it, and closes each message box with Ok after keeping its title, text
 * and icon. The click and read helpers run the event loop briefly so the window's reactions have
 * happened before a test checks them.
 */
#include "window_fixture.h"

#include "ui/fonts.h"
#include "ui/win_color.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QStyleFactory>
#include <QTextEdit>

#include <cstdlib>

namespace kmrtest {

namespace {
QApplication *g_app = nullptr;

// Ends the application after the last case, so Qt releases its font caches (fontconfig's
// included) before the leak check runs.
class AppTeardown : public ::testing::Environment {
public:
    // Deleting the application after all cases lets Qt release its caches before the process ends.
    void TearDown() override {
        delete g_app;
        g_app = nullptr;
    }
};
[[maybe_unused]] auto *const kAppTeardown = ::testing::AddGlobalTestEnvironment(new AppTeardown);

// Runs a local event loop for ms milliseconds, so queued events and timers, the watcher's
// included, get to run before the caller goes on.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

BoxWatcher::BoxWatcher() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal);
            files != nullptr && files->isVisible()) {
            // The filter is recorded before the dialog is answered, so it can be checked even when
            // the dialog is cancelled.
            fileFilter_ = files->nameFilters().join(";;");
            if (fileAnswer_.isEmpty()) {
                files->reject();
            } else {
                // A dialog whose name field has the focus keeps the proposed name against
                // selectFile(), and gets it once the window is active: take the focus first.
                if (QWidget *focus = files->focusWidget())
                    focus->clearFocus();
                files->selectFile(fileAnswer_);
                static_cast<QDialog *>(files)->accept();
            }
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box == nullptr || !box->isVisible())
            return;
        boxes_.push_back({box->windowTitle(), box->text(), box->icon()});
        // done(Ok) ends the box's own event loop, so the window code waiting on it carries on as
        // though the operator had pressed Ok.
        box->done(QMessageBox::Ok);
    });
    timer_.start();
}

void WindowTest::SetUpTestSuite() {
    // Only one QApplication may exist per process. offscreen is used only when QT_QPA_PLATFORM is
    // unset, so a platform chosen by the caller is kept.
    if (g_app == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static storage, because QApplication keeps references to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "demo_mainwindow_tests";
        static char *argv[] = {name, nullptr};
        g_app = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        kmrdemo::installFontSubstitutions();
    }
}

void WindowTest::TearDown() {
    // The library stays loaded for the next case of this process: leave no slot open.
    if (form)
        form->close();
    // The form is destroyed before the library it was constructed with, and the watcher is
    // destroyed only after the window is gone.
    form.reset();
    library.reset();
    watcher.reset();
    sim.reset();
    emptyDir.reset();
}

void WindowTest::startWithSim(std::vector<std::string> simArgs) {
    sim = std::make_unique<SimProcess>(std::move(simArgs));
    openWindow(QStringLiteral(LUMAVO_SO_PATH));
}

void WindowTest::startWithoutDevices() {
    emptyDir = std::make_unique<TempComDir>();
    // The variable is overwritten and stays set for later cases in the same process.
    setenv("KMR_COM_DIR", emptyDir->path().c_str(), 1);
    openWindow(QStringLiteral(LUMAVO_SO_PATH));
}

void WindowTest::openWindow(const QString &libraryPath) {
    // The watcher exists before startUp, so boxes raised during start-up are caught too.
    watcher = std::make_unique<BoxWatcher>();
    library = std::make_unique<kmrdemo::LumavoLibrary>(libraryPath);
    form = std::make_unique<kmrdemo::Form1>(*library);
    // The window installs its own reporter (a box); keep the texts instead.
    library->setReporter([this](const QString &m) { libraryReports.push_back(m); });
    // The reporter is already set at this point, so reports made during discovery land in
    // libraryReports.
    form->startUp();
    form->show();
    settle(10);
}

QString WindowTest::info() const {
    return form->context().c.DisplayInfo->toPlainText();
}

QColor WindowTest::infoColor() const {
    return form->context().c.DisplayInfo->palette().color(QPalette::Text);
}

void WindowTest::click(QAbstractButton *button) {
    // EXPECT rather than ASSERT: a disabled button is recorded as a failure, and since
    // QAbstractButton::click does nothing on a disabled button, the case goes on.
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString() << " is disabled";
    button->click();
    settle(5);
}

void WindowTest::clickTo(QAbstractButton *button, bool checked) {
    if (button->isChecked() != checked)
        click(button);
}

bool WindowTest::setPortAndConnect() {
    click(c().SetKMRComPort);
    click(c().SetConnection);
    // Success is judged only by the module text starting with its first numbered line.
    return info().startsWith(QStringLiteral("0. Lib: "));
}

QColor fromWin(std::uint32_t bgr) {
    return kmrdemo::fromWinColor(bgr);
}

// The window's button colours are checked through the Button role of each button's palette.
QColor buttonColor(const QWidget *button) {
    return button->palette().color(QPalette::Button);
}

} // namespace kmrtest
