// The language toggle: every caption in both directions, fonts, and the state captions.
#include "window_fixture.h"

#include "mainwindow/captions.h"
#include "results/form2.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace kmrtest {
namespace {

// Reads the text of a label or button. Anything else, including a missing control, returns a "<no
// control name>" string, so a mismatch names the control.
QString captionOf(QWidget *root, const char *name) {
    QWidget *w = root->findChild<QWidget *>(name);
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    return QStringLiteral("<no control %1>").arg(name);
}

// For each row of form1Captions, checks the text in the chosen language, the Arial family and the
// row's point size. The ASSERT ends only this helper, not the test.
void expectCaptions(QWidget *root, bool chinese) {
    for (const kmrdemo::CaptionRow &row : kmrdemo::form1Captions()) {
        EXPECT_EQ(captionOf(root, row.control),
                  QString::fromUtf8(chinese ? row.chinese : row.english))
            << row.control;
        QWidget *w = root->findChild<QWidget *>(row.control);
        ASSERT_NE(w, nullptr) << row.control;
        EXPECT_EQ(w->font().family(), "Arial") << row.control;
        EXPECT_EQ(w->font().pointSize(), row.pointSize) << row.control;
    }
}

// LanguageMode reads 2 after the first click and 1 after the second, and the button reads "中文"
// while Chinese is in force.
TEST_F(WindowTest, LanguageToggleSwitchesEveryCaptionBothWays) {
    startWithoutDevices();
    expectCaptions(form.get(), false);
    click(c().LanguageButton);
    EXPECT_EQ(ctx().laser.LanguageMode, 2);
    expectCaptions(form.get(), true);
    EXPECT_EQ(c().LanguageButton->text(), QString::fromUtf8("中文"));
    EXPECT_EQ(c().TitleLabel->text(), QString::fromUtf8("Brimlux KMR 演示操作程序"));
    click(c().LanguageButton);
    EXPECT_EQ(ctx().laser.LanguageMode, 1);
    expectCaptions(form.get(), false);
    EXPECT_EQ(c().TextLabel[7]->text(), "Data Length (<=20001)");
}

// The hidden results window is recaptioned as well, and ResultLabel picks up Text8's -10.0 during
// the language step.
TEST_F(WindowTest, LanguageStepAlsoCaptionsTheResultsWindowWithoutShowingIt) {
    startWithoutDevices();
    kmrdemo::Form2 &results = form->results();
    EXPECT_FALSE(results.isVisible());
    EXPECT_EQ(captionOf(&results, "ZoomPlot"), "Zoom In");
    EXPECT_EQ(captionOf(&results, "ResultLabel"), "Analysis results at -3.0 dB down");
    c().Text[8]->setText("-10.0");
    click(c().LanguageButton);
    EXPECT_EQ(captionOf(&results, "ZoomPlot"), QString::fromUtf8("放大显示"));
    EXPECT_EQ(captionOf(&results, "ResultLabel"), QString::fromUtf8("在 -10.0 dB Down 的分析结果"));
    EXPECT_FALSE(results.isVisible());
}

TEST_F(WindowTest, MessagesFollowTheLanguageButStayAsWritten) {
    startWithSim();
    click(c().LanguageButton);
    click(c().SetConnection);
    EXPECT_EQ(info(), QString::fromUtf8("KMR连接失败\n请重新连接KMR"));
    click(c().LanguageButton); // a message already shown keeps its language
    EXPECT_EQ(info(), QString::fromUtf8("KMR连接失败\n请重新连接KMR"));
}

// Puts the window in three states (connected, laser on, sweep running) and checks that each toggle
// keeps its state caption in both languages, including when a mode box runs the language step.
TEST_F(WindowTest, LanguageStepKeepsEachStateCaptionInTheLanguageInForce) {
    startWithSim();
    ASSERT_TRUE(setPortAndConnect()) << info().toStdString();
    click(c().SetTLSComPort);
    click(c().TLSOnOff);
    click(c().StartStopSweep);
    ASSERT_TRUE(c().StartStopSweep->isChecked()) << info().toStdString();
    struct StateCase {
        QAbstractButton *control;
        const char *english, *chinese;
    };
    const StateCase states[] = {{c().SetConnection, "KMR Connected", "KMR连接完成"},
                                {c().TLSOnOff, "Set TLS Off", "关闭TLS"},
                                {c().StartStopSweep, "Stop TLS Sweep", "停止TLS扫描"}};
    const auto expectStates = [&states](bool chinese) {
        for (const StateCase &k : states)
            EXPECT_EQ(k.control->text(), QString::fromUtf8(chinese ? k.chinese : k.english))
                << k.english;
    };
    click(c().LanguageButton);
    expectStates(true);
    click(c().LanguageButton);
    expectStates(false);
    // The mode boxes run the step too.
    click(c().LanguageButton);
    click(c().CheckAlignMode);
    expectStates(true);
    click(c().CheckAlignMode);

    // Once a state is over its toggle reads the table's caption again.
    click(c().TLSOnOff); // off, which also ends the sweep
    click(c().LanguageButton);
    EXPECT_EQ(c().TLSOnOff->text(), "Set TLS On");
    EXPECT_EQ(c().StartStopSweep->text(), "Start TLS Sweep");
    EXPECT_EQ(c().SetConnection->text(), "KMR Connected");
}

TEST_F(WindowTest, ChineseLaserInformationUsesTheCjkFont) {
    startWithSim();
    click(c().LanguageButton);
    click(c().SetTLSComPort);
    EXPECT_TRUE(info().startsWith(QString::fromUtf8("1. 产品型号 (P/N): ")))
        << info().toStdString();
    EXPECT_TRUE(info().contains(QString::fromUtf8("7. 波长范围 (W/L): ")));
    // The information box switches to SimSun for the Chinese laser text.
    EXPECT_EQ(c().DisplayInfo->font().family(), "SimSun");
}

TEST_F(WindowTest, ChineseCaptionsRenderWithARealCjkFont) {
    startWithoutDevices();
    click(c().LanguageButton);
    // "SimSun" and the "Arial" captions both reach a font that holds the glyphs.
    EXPECT_EQ(QFontInfo(QFont("SimSun")).family(), "WenQuanYi Micro Hei");
    for (QWidget *w : std::initializer_list<QWidget *>{c().TLSOnOff, c().TitleLabel}) {
        const QString text = captionOf(form.get(), w->objectName().toLatin1().constData());
        const QFontMetrics metrics(w->font());
        for (QChar ch : text)
            EXPECT_TRUE(metrics.inFont(ch)) << w->objectName().toStdString() << " U+"
                                            << QString::number(ch.unicode(), 16).toStdString();
    }
}

} // namespace
} // namespace kmrtest
