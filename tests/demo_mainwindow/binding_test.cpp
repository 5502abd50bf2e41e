// Binding the library by name: a missing library or export is reported once and the
// program keeps running; the library's dialogs run on the GUI thread while its thread waits.
#include "window_fixture.h"

#include "mainwindow/library_dialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <chrono>
#include <dlfcn.h>
#include <fstream>

namespace kmrtest {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the Qt event loop in 10 ms slices while it waits, so work posted to the GUI thread gets
// done; the result is one last check of done() after the loop.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

template <typename Fn> Fn fakeExport(const char *name) {
    // RTLD_NOLOAD returns a handle only when the window has already loaded the fake library, so
    // these symbols come from the copy the window uses; otherwise the function pointer is null.
    void *lib = dlopen(FAKE_LUMAVO_PATH, RTLD_NOW | RTLD_NOLOAD);
    return lib != nullptr ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
}

TEST_F(WindowTest, AMissingLibraryIsReportedOnceAndCallsFail) {
    startWithoutDevices(); // the real library, then a second binding to nothing
    struct LanguageCase {
        int mode;
        const char *says;
    };
    // Each language mode is paired with the text its single report must contain.
    for (const LanguageCase &k : {LanguageCase{1, "liblumavo.so could not be loaded"},
                                  LanguageCase{2, "无法加载仪器库 liblumavo.so"}}) {
        SCOPED_TRACE(k.mode);
        kmrdemo::LumavoLibrary missing(QStringLiteral("/nonexistent/liblumavo.so"));
        std::vector<QString> reports;
        missing.setReporter([&](const QString &m) { reports.push_back(m); });
        missing.setLanguageMode([&k] { return k.mode; });
        EXPECT_EQ(missing.Initialize_Port(5), -1);
        EXPECT_EQ(missing.Stop_Scan(1001), -1);
        missing.Release_All();
        // Two failing calls and a release produce exactly one report.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].contains(QString::fromUtf8(k.says))) << reports[0].toStdString();
        EXPECT_FALSE(missing.isLoaded());
    }
}

TEST_F(WindowTest, APortResultOfExactly1000ShowsNothing) {
    emptyDir = std::make_unique<TempComDir>();
    setenv("KMR_COM_DIR", emptyDir->path().c_str(), 1);
    openWindow(QStringLiteral(FAKE_LUMAVO_PATH));
    c().SetConnection->setEnabled(false); // to see that the step does not enable it
    click(c().SetKMRComPort);
    // The handle takes the port result as it is, yet the step writes nothing to the information
    // box.
    EXPECT_EQ(ctx().state.AnalyzerHandle, 1000);
    EXPECT_EQ(info(), "Welcome to use KMR\n");
    EXPECT_FALSE(c().SetConnection->isEnabled());
}

TEST_F(WindowTest, AMissingExportIsNamedOnceAndTheStepFailsCleanly) {
    emptyDir = std::make_unique<TempComDir>();
    setenv("KMR_COM_DIR", emptyDir->path().c_str(), 1);
    openWindow(QStringLiteral(FAKE_LUMAVO_PATH));
    click(c().LanguageButton); // the window's library reports in its language
    click(c().SetConnection);
    // Connecting twice still yields only one report naming the missing export.
    click(c().SetConnection);
    EXPECT_EQ(info(), QString::fromUtf8("KMR连接失败\n请重新连接KMR"));
    ASSERT_EQ(libraryReports.size(), 1u);
    EXPECT_TRUE(libraryReports[0].startsWith(QString::fromUtf8("仪器库 ")))
        << libraryReports[0].toStdString();
    EXPECT_TRUE(libraryReports[0].contains("Lumavo_Initialize_Connection"));
    // A binding left in English says the same in English.
    kmrdemo::LumavoLibrary english(QStringLiteral(FAKE_LUMAVO_PATH));
    std::vector<QString> reports;
    english.setReporter([&](const QString &m) { reports.push_back(m); });
    // No language mode is set on this binding, so its report is in English.
    EXPECT_EQ(english.Initialize_Connection(1000), -1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].startsWith("The function Lumavo_Initialize_Connection is missing"))
        << reports[0].toStdString();
}

TEST_F(WindowTest, LibraryBoxFromAWorkerThreadRunsOnTheGuiThreadAndWaits) {
    emptyDir = std::make_unique<TempComDir>();
    setenv("KMR_COM_DIR", emptyDir->path().c_str(), 1);
    openWindow(QStringLiteral(FAKE_LUMAVO_PATH));
    // These fake-library exports raise a dialog from a thread inside the library and tell whether
    // that thread has returned.
    auto raise = fakeExport<void (*)(int)>("Fake_Box_From_Thread");
    auto done = fakeExport<int (*)()>("Fake_Box_Done");
    ASSERT_TRUE(raise && done);
    struct IconCase {
        int icon;
        QMessageBox::Icon shown;
    };
    for (IconCase k : {IconCase{0, QMessageBox::Critical}, IconCase{1, QMessageBox::Warning},
                       IconCase{2, QMessageBox::Information}}) {
        // Counting boxes before each raise makes every round check exactly one new box.
        const size_t before = watcher->boxes().size();
        raise(k.icon);
        // done() reaches 1 only after the box has been handled, which needs the GUI event loop
        // that waitFor keeps running.
        ASSERT_TRUE(waitFor([&] { return done() == 1; }, std::chrono::seconds(5)));
        // The thread returned only after the box was shown and closed.
        ASSERT_EQ(watcher->boxes().size(), before + 1);
        const SeenBox &box = watcher->boxes().back();
        EXPECT_EQ(box.title, "Lumavo Error");
        EXPECT_EQ(box.text, "Scan stopped:\nsaturation on CH-1");
        // The library's icon codes 0, 1 and 2 map to Critical, Warning and Information.
        EXPECT_EQ(box.icon, k.shown);
    }
}

TEST_F(WindowTest, LibraryFileChooserFromAWorkerThreadReturnsTheChosenPath) {
    emptyDir = std::make_unique<TempComDir>();
    setenv("KMR_COM_DIR", emptyDir->path().c_str(), 1);
    openWindow(QStringLiteral(FAKE_LUMAVO_PATH));
    const std::string chosen = emptyDir->path() + "/module.fclk";
    // The file exists on disk before the dialog answers with its path.
    std::ofstream(chosen) << "1\n";
    watcher->answerFileDialogsWith(QString::fromStdString(chosen));
    auto choose = fakeExport<void (*)()>("Fake_Choose_From_Thread");
    auto result = fakeExport<int (*)()>("Fake_Chooser_Result");
    auto path = fakeExport<const char *(*)()>("Fake_Chosen_Path");
    ASSERT_TRUE(choose && result && path);
    choose();
    // result() stays -1 until the thread has its answer; 1 means a path was chosen.
    ASSERT_TRUE(waitFor([&] { return result() != -1; }, std::chrono::seconds(10)));
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(std::string(path()), chosen);
    // The dialog received the Qt form of a Windows-style filter, which is the conversion
    // toQtFilter performs below.
    EXPECT_EQ(watcher->fileDialogFilter(), "Frequency Clock Files (*.fclk)");
}

TEST(LibraryDialogs, WindowsFiltersBecomeQtFilters) {
    using kmrdemo::library_dialogs::toQtFilter;
    // A Windows filter is a run of description|pattern pairs ending in ||; a description that
    // already shows its pattern is kept as it is.
    EXPECT_EQ(toQtFilter("Frequency Clock Files (*.fclk)|*.fclk||"),
              "Frequency Clock Files (*.fclk)");
    // Otherwise the patterns, split at ;, are added in brackets, and the pairs are joined with ;;.
    EXPECT_EQ(toQtFilter("Clock|*.fclk;*.txt|All|*.*||"), "Clock (*.fclk *.txt);;All (*.*)");
    // Text without a bar passes through unchanged.
    EXPECT_EQ(toQtFilter("Clock files (*.fclk)"), "Clock files (*.fclk)");
}

} // namespace
} // namespace kmrtest
