/*
 * Tests Form2, the results window, through the Form2Hooks it is built with. The fixture replaces
 * every hook with a lambda that either returns a fixed value or records the call, so the window
 * runs with no device and no real dialogs. The save dialog returns `chosen` and logs each path it
 * is offered in `proposed`. Failure messages go into `failures`. The tests look up controls by
 * object name, click buttons, plot a synthetic spectrum and then check tick labels, the channel
 * table, language captions, saved files, failure reports, the plot's context menu, the saved
 * picture and closing.
 */
#include "results/form2.h"
#include "results/plot_picture.h"
#include "results/uc_label_rotate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kmrdemo {
namespace {

struct Form2Fixture : ::testing::Test {
    // Counts calls to the releaseRepeat hook, which the StopMeasure button makes.
    int releases = 0;
    // Language mode returned by the hook: 1 for English, 2 for Chinese.
    int language = 1;
    SpectrumMode spectrumMode = SpectrumMode::DeviceLoss;
    QString chosen;       // what the save dialog answers
    QStringList proposed; // what it was offered
    // Messages passed to reportSaveFailure, in order.
    QStringList failures;
    // QPointer becomes null once the window destroys itself, so TearDown then deletes a null
    // pointer, which does nothing.
    QPointer<Form2> form;
    // Target folder for saved files; it starts empty, so leftover files show an unwanted write.
    QTemporaryDir dir;

    void SetUp() override {
        Form2Hooks hooks;
        // A repeat stop value of 0 means a repeat run was not stopped.
        hooks.repeatStop = [] { return 0; };
        hooks.releaseRepeat = [this] { ++releases; };
        hooks.spectrumMode = [this] { return spectrumMode; };
        hooks.text8 = [] { return QString("-3.0"); };
        hooks.languageMode = [this] { return language; };
        // Channel index 1 is shown to the operator as "Channel #2".
        hooks.channelIndex = [] { return 1; };
        // An empty `chosen` acts as a cancelled dialog.
        hooks.chooseSaveFile = [this](const QString &p) {
            proposed << p;
            return chosen;
        };
        hooks.reportSaveFailure = [this](const QString &m) { failures << m; };
        // The window is created without a parent, so the fixture owns it until TearDown.
        form = new Form2(hooks);
    }
    void TearDown() override { delete form.data(); }

    // A missing control is reported with its name; the caller still gets a null pointer.
    template <typename T> T *child(const char *name) {
        T *w = form->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char *name) { child<QPushButton>(name)->click(); }
    // Label1 and Label2 are groups of labels that share one name and differ only in their "Index"
    // property; returns null when no label has that index.
    QLabel *indexed(const char *name, int index) {
        for (QLabel *l : form->findChildren<QLabel *>(name))
            if (l->property("Index").toInt() == index)
                return l;
        return nullptr;
    }
    // Right click at `at` on `target` as the window system delivers it; the plot's menu,
    // when one opens, is answered by choosing its first entry. Returns the entries shown.
    QStringList rightClickAndChooseFirst(QWidget *target, QPoint at) {
        QStringList shown;
        // The single shot fires in the first event loop that runs. That is the menu's own loop
        // when a menu opened, or the processEvents call below otherwise, so `shown` is filled
        // before the function returns.
        QTimer::singleShot(0, [&shown] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction *a : menu->actions())
                shown << a->text();
            // Selecting the first entry and pressing Return triggers it as a keyboard user would.
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // The event carries both the local point and its global position, as a real right click
        // would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        QCoreApplication::processEvents(); // the single shot, when no menu opened
        return shown;
    }
    // Draws 1001 points from 1500 to 1600 nm at -10 with a single dip to -40 at 1550 nm, so the
    // full view's levels run from -9 to -41.
    void plot() {
        std::vector<float> w, p;
        for (int i = 0; i <= 1000; ++i) {
            w.push_back(1500.0f + 0.1f * float(i));
            p.push_back(i == 500 ? -40.0f : -10.0f);
        }
        // The last argument is the data kind; kind 3's first drawing is blue.
        form->PlotSpectrum(w, p, 3);
    }
};

TEST_F(Form2Fixture, HasItsControlsByNameWithTheLimitBoxesHidden) {
    EXPECT_EQ(form->windowTitle(), "Display Results");
    for (const char *name : {"ZoomPlot", "PanPlot", "NormalPlot", "RepeatabilityTest",
                             "StopMeasure", "SaveSpectrum", "SaveAnalysis", "CloseForm2"})
        EXPECT_NE(form->findChild<QPushButton *>(name), nullptr) << name;
    EXPECT_TRUE(child<QPushButton>("RepeatabilityTest")->isCheckable());
    EXPECT_NE(form->findChild<PlotPicture *>("Picture1"), nullptr);
    EXPECT_NE(form->findChild<ucLabelRotate *>("RotateLabel"), nullptr);
    EXPECT_NE(form->findChild<QTableWidget *>("MSFlexGrid1"), nullptr);
    // Eleven labels per axis, one under or beside each grid line from 0 to 10.
    EXPECT_EQ(form->findChildren<QLabel *>("Label1").size(), 11);
    EXPECT_EQ(form->findChildren<QLabel *>("Label2").size(), 11);
    for (const char *name : {"Label4", "WLLabel", "ResultLabel"})
        EXPECT_FALSE(child<QLabel>(name)->isHidden()) << name;
    for (const char *name : {"LimitText1", "LimitText2", "ILText1", "ILText2"})
        EXPECT_TRUE(child<QLineEdit>(name)->isHidden()) << name;
    for (const char *name : {"WLSpan", "ILoss", "Label3"})
        EXPECT_TRUE(child<QLabel>(name)->isHidden()) << name;
    EXPECT_TRUE(child<QWidget>("Shape1")->isHidden());
    // The hidden limit boxes still hold their starting values.
    EXPECT_EQ(form->lowerLimitText(), "1260.000");
    EXPECT_EQ(form->upperLimitText(), "1340.000");
    EXPECT_EQ(child<QLineEdit>("ILText1")->text(), "0.00");
}

TEST_F(Form2Fixture, ModeButtonsSetThePictureUp) {
    plot();
    PlotPicture *picture = form->picture();
    // In normal mode the picture is disabled so that it takes no mouse input.
    EXPECT_FALSE(picture->isEnabled());
    click("ZoomPlot");
    EXPECT_TRUE(picture->isEnabled());
    EXPECT_EQ(picture->view().PlotMode, kPlotZoom);
    click("PanPlot");
    EXPECT_EQ(picture->view().PlotMode, kPlotPan);
    // PanCount is set by hand so the test can see that NormalPlot clears it.
    picture->view().PanCount = 1; // as after a drag
    click("NormalPlot");
    EXPECT_FALSE(picture->isEnabled());
    EXPECT_EQ(picture->view().PanCount, 0);
    EXPECT_EQ(picture->view().PlotMode, kPlotNormal);
}

TEST_F(Form2Fixture, RepeatabilityToggleAndStop) {
    // RepeatSave follows the checked state of the toggle button: 1 when checked, 0 when not.
    EXPECT_EQ(form->RepeatSave(), 0);
    click("RepeatabilityTest");
    EXPECT_EQ(form->RepeatSave(), 1);
    click("RepeatabilityTest");
    EXPECT_EQ(form->RepeatSave(), 0);
    click("StopMeasure");
    EXPECT_EQ(releases, 1);
}

TEST_F(Form2Fixture, DrawingSetsTheTickLabelsAndAxisTitles) {
    // Laser power mode changes the level axis title to power in dBm.
    spectrumMode = SpectrumMode::LaserPower;
    plot();
    // Wavelength ticks run from 1500.0 to 1600.0 in steps of 10 nm; level ticks run from -9.000
    // down to -41.000 in steps of 3.2.
    EXPECT_EQ(indexed("Label1", 0)->text(), "1500.0");
    EXPECT_EQ(indexed("Label1", 10)->text(), "1600.0");
    EXPECT_EQ(indexed("Label2", 0)->text(), "-9.000");
    EXPECT_EQ(indexed("Label2", 10)->text(), "-41.000");
    EXPECT_EQ(child<QLabel>("Label4")->text(), "Channel #2");
    EXPECT_EQ(child<QLabel>("WLLabel")->text(), " Wavelength (nm) ");
    EXPECT_EQ(child<ucLabelRotate>("RotateLabel")->Caption(), " Power (dBm) ");
    // Label1(i) is centred under grid line i.
    const QRect pic = form->picture()->geometry();
    // Label 5 sits at the middle grid line, so its centre must be within 2 px of the picture's
    // horizontal centre.
    EXPECT_NEAR(indexed("Label1", 5)->geometry().center().x(), pic.left() + pic.width() / 2, 2);
}

TEST_F(Form2Fixture, ChannelTableAndResultLabel) {
    ChannelResults r;
    for (int k = 0; k < 30; ++k)
        r.push_back({1530.0f + float(k), 0.4f, -1.0f});
    // The table gets 32 rows, as in the table tests, and the result label takes its level text
    // "-3.0" from the text8 hook.
    form->FillChannelTable(r, 30);
    EXPECT_EQ(child<QTableWidget>("MSFlexGrid1")->rowCount(), 32);
    EXPECT_EQ(child<QLabel>("ResultLabel")->text(), "Analysis results at -3.0 dB down");
    EXPECT_EQ(child<QTableWidget>("MSFlexGrid1")->item(0, 4)->text(), " Ins. Loss ");
}

TEST_F(Form2Fixture, LanguageStepWritesTheChineseCaptions) {
    // applyLanguage takes the language mode and level text as arguments rather than reading them
    // from the hooks.
    form->applyLanguage(2, "-3.0");
    EXPECT_EQ(child<QPushButton>("ZoomPlot")->text(), QString::fromUtf8("放大显示"));
    EXPECT_EQ(child<QPushButton>("SaveAnalysis")->text(), QString::fromUtf8("保存结果"));
    EXPECT_EQ(child<QLabel>("ResultLabel")->text(),
              QString::fromUtf8("在 -3.0 dB Down 的分析结果"));
    EXPECT_EQ(child<QLabel>("ResultLabel")->font().pointSize(), 14);
    EXPECT_EQ(child<QPushButton>("CloseForm2")->font().family(), "Arial");
    // Switching back to mode 1 restores the English captions and uses the new level text.
    form->applyLanguage(1, "-6");
    EXPECT_EQ(child<QPushButton>("ZoomPlot")->text(), "Zoom In");
    EXPECT_EQ(child<QLabel>("ResultLabel")->text(), "Analysis results at -6 dB down");
}

TEST_F(Form2Fixture, SavesWhereTheDialogSaysAndNothingWhenCancelled) {
    plot();
    form->FillChannelTable({{1550.0f, 0.4f, -1.0f}}, 1);
    // With the dialog cancelled, each button still offers a default name but writes and reports
    // nothing.
    chosen.clear(); // cancelled
    click("SaveSpectrum");
    click("SaveAnalysis");
    ASSERT_EQ(proposed.size(), 2);
    // Default names end in a numeric stamp of eight and six digits joined by an underscore, plus
    // the .xlsx extension.
    EXPECT_TRUE(
        QRegularExpression("KMR_Spectrum_\\d{8}_\\d{6}\\.xlsx$").match(proposed[0]).hasMatch())
        << proposed[0].toStdString();
    EXPECT_TRUE(QRegularExpression("KMR_Test_\\d{8}_\\d{6}\\.xlsx$").match(proposed[1]).hasMatch())
        << proposed[1].toStdString();
    // An empty folder shows that neither cancelled save created a file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(failures.isEmpty());

    chosen = dir.filePath("spectrum.xlsx");
    click("SaveSpectrum");
    EXPECT_TRUE(QFile::exists(chosen));
    chosen = dir.filePath("analysis.xlsx");
    click("SaveAnalysis");
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(Form2Fixture, AFailedSaveIsReportedToTheOperatorInTheLanguageInForce) {
    plot();
    struct LanguageCase {
        int mode;
        const char *start;
    };
    // Each language mode has its own message prefix; the chosen path follows it.
    for (const LanguageCase &k : {LanguageCase{1, "Cannot save "}, LanguageCase{2, "无法保存 "}}) {
        SCOPED_TRACE(k.start);
        language = k.mode;
        failures.clear();
        for (const char *button : {"SaveSpectrum", "SaveAnalysis"}) {
            // The "gone" subfolder is never created, so the write fails for both buttons.
            chosen = dir.filePath("gone/results.xlsx");
            click(button);
        }
        // One report per failed button, and none for the plot.
        ASSERT_EQ(failures.size(), 2);
        for (const QString &failure : failures) {
            EXPECT_TRUE(failure.startsWith(QString::fromUtf8(k.start))) << failure.toStdString();
            EXPECT_TRUE(failure.contains("gone/results.xlsx")) << failure.toStdString();
        }
    }
}

TEST_F(Form2Fixture, PlotMenuSavesThePlotAsDrawn) {
    plot();
    form->show();
    // plotArea is the part of the window that a saved picture covers.
    const QRect area = form->plotArea();
    const QRect picture = form->picture()->geometry();
    // Title above, level ticks and axis title to the left, wavelength ticks and title below.
    EXPECT_LT(area.top(), picture.top());
    // More than 60 px of room to the left holds the level ticks and the rotated axis title.
    EXPECT_LT(area.left(), picture.left() - 60);
    EXPECT_GT(area.bottom(), picture.bottom() + 30);
    // The default picture name is offered in the user's documents folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const struct {
        int language;
        const char *entry;
    } cases[] = {{1, "Save Plot as Picture..."}, {2, "将曲线图保存为图片..."}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.language);
        language = k.language;
        proposed.clear();
        chosen = dir.filePath(QString("plot-%1.png").arg(k.language));
        // In normal mode the picture takes no mouse input: the click reaches the window.
        ASSERT_FALSE(form->picture()->isEnabled());
        // The menu has exactly one entry, captioned in the language in force.
        EXPECT_EQ(rightClickAndChooseFirst(form->picture(), {300, 200}),
                  QStringList{QString::fromUtf8(k.entry)});
        ASSERT_EQ(proposed.size(), 1);
        EXPECT_TRUE(proposed[0].startsWith(documents)) << proposed[0].toStdString();
        EXPECT_TRUE(
            QRegularExpression("/KMR_Plot_\\d{8}_\\d{6}\\.png$").match(proposed[0]).hasMatch())
            << proposed[0].toStdString();
        EXPECT_TRUE(failures.isEmpty());

        QImage saved(chosen, "png");
        ASSERT_FALSE(saved.isNull());
        // The saved file must match a grab of the window over plotArea pixel for pixel, once both
        // are converted to RGB32.
        EXPECT_EQ(saved.size(), area.size());
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
                  form->grab(area).toImage().convertToFormat(QImage::Format_RGB32));
        // The trace: the flat -10 level runs across the picture in the drawing's colour.
        const QPoint origin = picture.topLeft() - area.topLeft();
        // toY gives the picture's y for level -10, rounded to the nearest pixel.
        const int traceY = origin.y() + int(std::lround(form->picture()->view().toY(-10.0)));
        const QRgb traceColour = qRgb(0, 0, 255); // a device spectrum's first drawing
        int onTrace = 0;
        // Frame columns are skipped. A column counts when the trace colour lies within one pixel
        // of that row, and more than 80 % of the columns must count because the dip at 1550 nm
        // takes the trace away from the -10 row.
        for (int x = origin.x() + 1; x < origin.x() + picture.width() - 1; ++x) {
            bool hit = false;
            for (int y = traceY - 1; y <= traceY + 1; ++y)
                hit = hit || (saved.pixel(x, y) & 0xFFFFFF) == (traceColour & 0xFFFFFF);
            onTrace += hit;
        }
        EXPECT_GT(onTrace, picture.width() * 8 / 10);
        // The texts around it: the title and the wavelength axis title have ink.
        for (const char *name : {"Label4", "WLLabel"}) {
            const QRect r = child<QLabel>(name)->geometry().translated(-area.topLeft());
            // The label's top-left pixel is taken as its background; more than 30 pixels that
            // differ from it mean text was drawn.
            const QRgb ground = saved.pixel(r.topLeft());
            int ink = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ink += saved.pixel(x, y) != ground;
            EXPECT_GT(ink, 30) << name;
        }
    }

    // Right clicks beside the plot open no menu; in zoom mode the right button still
    // opens it and neither zooms nor pans.
    chosen = dir.filePath("beside.png");
    // The table has no plot menu: nothing is shown, no dialog is offered and no file is written.
    EXPECT_TRUE(rightClickAndChooseFirst(child<QTableWidget>("MSFlexGrid1"), {20, 20}).isEmpty());
    EXPECT_FALSE(QFile::exists(chosen));
    click("ZoomPlot");
    chosen = dir.filePath("zoom-mode.png");
    // The right button is pressed, the menu is chosen, and the button is released somewhere else
    // in zoom mode. The picture is saved and ZoomCount stays 0, so the right button starts no zoom
    // rectangle.
    QTest::mousePress(form->picture(), Qt::RightButton, {}, {100, 100});
    EXPECT_EQ(rightClickAndChooseFirst(form->picture(), {100, 100}).size(), 1);
    QTest::mouseRelease(form->picture(), Qt::RightButton, {}, {400, 300});
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_EQ(form->picture()->view().ZoomCount, 0);
}

TEST_F(Form2Fixture, APlotPictureThatCannotBeWrittenIsReportedInTheLanguageInForce) {
    plot();
    const struct {
        int language;
        const char *start;
    } cases[] = {{1, "Cannot save the plot picture "}, {2, "无法保存曲线图 "}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.language);
        language = k.language;
        failures.clear();
        chosen = dir.filePath("gone/plot.png");
        // SavePlotPicture asks the same chooseSaveFile hook for its path.
        form->SavePlotPicture();
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures[0].startsWith(QString::fromUtf8(k.start)))
            << failures[0].toStdString();
        // The message carries the full chosen path.
        EXPECT_TRUE(failures[0].contains(chosen)) << failures[0].toStdString();
    }
    // A cancelled dialog writes nothing and reports nothing.
    failures.clear();
    chosen.clear();
    form->SavePlotPicture();
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(Form2Fixture, CloseUnloadsTheWindow) {
    form->show();
    click("CloseForm2");
    // The window is only destroyed when deferred deletes are handled, so they are flushed before
    // the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

} // namespace
} // namespace kmrdemo
