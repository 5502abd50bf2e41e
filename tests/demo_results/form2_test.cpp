#include "results/form2.h"
#include "results/plot_picture.h"
#include "results/uc_label_rotate.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace kmrdemo {
namespace {

struct Form2Fixture : ::testing::Test {
    int releases = 0;
    SpectrumMode spectrumMode = SpectrumMode::DeviceLoss;
    int language = 1;
    QString chosen;       // what the save dialog answers
    QStringList proposed; // what it was offered
    QStringList failures;
    QPointer<Form2> form;
    QTemporaryDir dir;

    void SetUp() override {
        Form2Hooks hooks;
        hooks.repeatStop = [] { return 0; };
        hooks.releaseRepeat = [this] { ++releases; };
        hooks.spectrumMode = [this] { return spectrumMode; };
        hooks.text8 = [] { return QString("-3.0"); };
        hooks.languageMode = [this] { return language; };
        hooks.channelIndex = [] { return 1; };
        hooks.chooseSaveFile = [this](const QString &p) {
            proposed << p;
            return chosen;
        };
        hooks.reportSaveFailure = [this](const QString &m) { failures << m; };
        form = new Form2(hooks);
    }
    void TearDown() override { delete form.data(); }

    template <typename T> T *child(const char *name) {
        T *w = form->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char *name) { child<QPushButton>(name)->click(); }
    QLabel *indexed(const char *name, int index) {
        for (QLabel *l : form->findChildren<QLabel *>(name))
            if (l->property("Index").toInt() == index)
                return l;
        return nullptr;
    }
    void plot() {
        std::vector<float> w, p;
        for (int i = 0; i <= 1000; ++i) {
            w.push_back(1500.0f + 0.1f * float(i));
            p.push_back(i == 500 ? -40.0f : -10.0f);
        }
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
    EXPECT_EQ(form->findChildren<QLabel *>("Label1").size(), 11);
    EXPECT_EQ(form->findChildren<QLabel *>("Label2").size(), 11);
    for (const char *name : {"Label4", "WLLabel", "ResultLabel"})
        EXPECT_FALSE(child<QLabel>(name)->isHidden()) << name;
    for (const char *name : {"LimitText1", "LimitText2", "ILText1", "ILText2"})
        EXPECT_TRUE(child<QLineEdit>(name)->isHidden()) << name;
    for (const char *name : {"WLSpan", "ILoss", "Label3"})
        EXPECT_TRUE(child<QLabel>(name)->isHidden()) << name;
    EXPECT_TRUE(child<QWidget>("Shape1")->isHidden());
    EXPECT_EQ(form->lowerLimitText(), "1260.000");
    EXPECT_EQ(form->upperLimitText(), "1340.000");
    EXPECT_EQ(child<QLineEdit>("ILText1")->text(), "0.00");
}

TEST_F(Form2Fixture, ModeButtonsSetThePictureUp) {
    plot();
    PlotPicture *picture = form->picture();
    EXPECT_FALSE(picture->isEnabled());
    click("ZoomPlot");
    EXPECT_TRUE(picture->isEnabled());
    EXPECT_EQ(picture->view().PlotMode, kPlotZoom);
    click("PanPlot");
    EXPECT_EQ(picture->view().PlotMode, kPlotPan);
    picture->view().PanCount = 1; // as after a drag
    click("NormalPlot");
    EXPECT_FALSE(picture->isEnabled());
    EXPECT_EQ(picture->view().PanCount, 0);
    EXPECT_EQ(picture->view().PlotMode, kPlotNormal);
}

TEST_F(Form2Fixture, RepeatabilityToggleAndStop) {
    EXPECT_EQ(form->RepeatSave(), 0);
    click("RepeatabilityTest");
    EXPECT_EQ(form->RepeatSave(), 1);
    click("RepeatabilityTest");
    EXPECT_EQ(form->RepeatSave(), 0);
    click("StopMeasure");
    EXPECT_EQ(releases, 1);
}

TEST_F(Form2Fixture, DrawingSetsTheTickLabelsAndAxisTitles) {
    spectrumMode = SpectrumMode::LaserPower;
    plot();
    EXPECT_EQ(indexed("Label1", 0)->text(), "1500.0");
    EXPECT_EQ(indexed("Label1", 10)->text(), "1600.0");
    EXPECT_EQ(indexed("Label2", 0)->text(), "-9.000");
    EXPECT_EQ(indexed("Label2", 10)->text(), "-41.000");
    EXPECT_EQ(child<QLabel>("Label4")->text(), "Channel #2");
    EXPECT_EQ(child<QLabel>("WLLabel")->text(), " Wavelength (nm) ");
    EXPECT_EQ(child<ucLabelRotate>("RotateLabel")->Caption(), " Power (dBm) ");
    // Label1(i) is centred under grid line i.
    const QRect pic = form->picture()->geometry();
    EXPECT_NEAR(indexed("Label1", 5)->geometry().center().x(), pic.left() + pic.width() / 2, 2);
}

TEST_F(Form2Fixture, ChannelTableAndResultLabel) {
    ChannelResults r;
    for (int k = 0; k < 30; ++k)
        r.push_back({1530.0f + float(k), 0.4f, -1.0f});
    form->FillChannelTable(r, 30);
    EXPECT_EQ(child<QTableWidget>("MSFlexGrid1")->rowCount(), 32);
    EXPECT_EQ(child<QLabel>("ResultLabel")->text(), "Analysis results at -3.0 dB down");
    EXPECT_EQ(child<QTableWidget>("MSFlexGrid1")->item(0, 4)->text(), " Ins. Loss ");
}

TEST_F(Form2Fixture, LanguageStepWritesTheChineseCaptions) {
    form->applyLanguage(2, "-3.0");
    EXPECT_EQ(child<QPushButton>("ZoomPlot")->text(), QString::fromUtf8("放大显示"));
    EXPECT_EQ(child<QPushButton>("SaveAnalysis")->text(), QString::fromUtf8("保存结果"));
    EXPECT_EQ(child<QLabel>("ResultLabel")->text(),
              QString::fromUtf8("在 -3.0 dB Down 的分析结果"));
    EXPECT_EQ(child<QLabel>("ResultLabel")->font().pointSize(), 14);
    EXPECT_EQ(child<QPushButton>("CloseForm2")->font().family(), "Arial");
    form->applyLanguage(1, "-6");
    EXPECT_EQ(child<QPushButton>("ZoomPlot")->text(), "Zoom In");
    EXPECT_EQ(child<QLabel>("ResultLabel")->text(), "Analysis results at -6 dB down");
}

TEST_F(Form2Fixture, SavesWhereTheDialogSaysAndNothingWhenCancelled) {
    plot();
    form->FillChannelTable({{1550.0f, 0.4f, -1.0f}}, 1);
    chosen.clear(); // cancelled
    click("SaveSpectrum");
    click("SaveAnalysis");
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_TRUE(
        QRegularExpression("KMR_Spectrum_\\d{8}_\\d{6}\\.xlsx$").match(proposed[0]).hasMatch())
        << proposed[0].toStdString();
    EXPECT_TRUE(QRegularExpression("KMR_Test_\\d{8}_\\d{6}\\.xlsx$").match(proposed[1]).hasMatch())
        << proposed[1].toStdString();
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
    for (const LanguageCase &k : {LanguageCase{1, "Cannot save "}, LanguageCase{2, "无法保存 "}}) {
        SCOPED_TRACE(k.start);
        language = k.mode;
        failures.clear();
        for (const char *button : {"SaveSpectrum", "SaveAnalysis"}) {
            chosen = dir.filePath("gone/results.xlsx");
            click(button);
        }
        ASSERT_EQ(failures.size(), 2);
        for (const QString &failure : failures) {
            EXPECT_TRUE(failure.startsWith(QString::fromUtf8(k.start))) << failure.toStdString();
            EXPECT_TRUE(failure.contains("gone/results.xlsx")) << failure.toStdString();
        }
    }
}

TEST_F(Form2Fixture, CloseUnloadsTheWindow) {
    form->show();
    click("CloseForm2");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

} // namespace
} // namespace kmrdemo
