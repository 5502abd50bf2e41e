// The laser link against the simulated laser over a real pty: frames on the wire, reply
// collection in one or two pieces, status reports, time-outs and the callers' reactions.
#include "laser/tls_frame.h"
#include "laser/tls_texts.h"
#include "laser_fixture.h"

#include <QTimer>
#include <chrono>

using namespace station;
using kmrtest::LaserFixture;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed time since t in milliseconds, with fractions, taken from the steady clock so that
// wall-clock changes do not skew the timing checks.
double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Puts a space between each pair of hex digits, so "AA4C" becomes "AA 4C", to match the form
// Received returns; a trailing odd digit is dropped because the loop needs a full pair.
QString Spaced(const QString &hex) {
    QStringList pairs;
    for (int i = 0; i + 1 < hex.size(); i += 2)
        pairs << hex.mid(i, 2);
    return pairs.join(' ');
}

class TlsLinkTest : public LaserFixture {
protected:
    // Sends a frame whose checksum is still missing and reads the answer, passing 0 as the value
    // because these frames already carry their data in the text.
    TlsReadResult Exchange(int mode, QString frame, QString &reply, QString &checksum) {
        // The last byte index comes from the frame's own word count, read at the same character
        // position as in a reply: "000B" is 11 words, giving index 30, and N = 0 gives 8.
        const int lastIndex = TlsLastIndex(ReplyWordCountText(frame).toInt(nullptr, 16));
        EXPECT_TRUE(link->SendTlsCommand(mode, lastIndex, 0, frame));
        return link->ReadTlsReply(reply, checksum);
    }
    // Reads the laser's range so that single wavelengths can be set.
    void ReadRange() {
        TlsInfoFields fields;
        ASSERT_TRUE(link->ReadTlsInfoFields(fields));
        // SetTlsWavelength needs a maximum above zero; before the first information read it is 0,
        // and every wavelength then counts as out of range.
        ASSERT_GT(values.LaserMaxWavelengthNm, 0.0f);
    }
};

TEST_F(TlsLinkTest, SwitchOnIsOneNineByteFrameAndAnAcceptedReply) {
    StartSim({});
    QString frame = kLsonText, reply, checksum;
    // Mode 1 with last index 8 fills the checksum into the frame text itself, which the next line
    // checks.
    ASSERT_TRUE(link->SendTlsCommand(1, 8, 0, frame));
    EXPECT_EQ(frame, "AA4C534F4E0000013C");
    EXPECT_EQ(link->ReadTlsReply(reply, checksum), TlsReadResult::Complete);
    EXPECT_EQ(ReplyStatusText(reply), "0000");
    // The answer is 11 bytes, 22 hex digits, and its last four digits are the checksum the link
    // hands back separately.
    EXPECT_EQ(reply.size(), 2 * 11);
    EXPECT_EQ(checksum, reply.right(4));
    // An accepted status of 0000 writes nothing to the message area.
    EXPECT_TRUE(view.info.empty());
    // The trace holds exactly one frame, ending in the checksum 01 3C.
    EXPECT_EQ(Received(), QStringList{"AA 4C 53 4F 4E 00 00 01 3C"});
}

TEST_F(TlsLinkTest, WavelengthAndSweepFramesReachTheLaserByteExact) {
    StartSim({});
    ReadRange();
    view.text4 = "1550";
    EXPECT_TRUE(link->SetTlsWavelength());
    // 1550.1234 nm times 1000 is 1550123.4 pm, cut to 1550123 = 0x17A72B, which gives the words
    // 0017 and A72B checked below.
    view.text4 = "1550.1234"; // 1550123 pm: scaled first, then the fraction dropped
    EXPECT_TRUE(link->SetTlsWavelength());
    // 1260.7 loses its fraction before scaling: the sweep start of the worked example.
    ASSERT_TRUE(link->SendSweepStart("1260.7", "1340", "20"));
    QString reply, checksum;
    link->ReadTlsReply(reply, checksum);

    const QStringList got = Received();
    // Four frames: the SNFV from ReadRange, the two GOWL frames and the SWST; nothing else went
    // out.
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], "AA 53 4E 46 56 00 01 00 00 01 3E");
    EXPECT_EQ(got[1], "AA 47 4F 57 4C 00 02 00 17 A6 B0 02 A8");
    EXPECT_EQ(got[2], Spaced(BytesToHexText(BuildTlsFrame("GOWL", {0x0017, 0xA72B}))));
    EXPECT_EQ(got[3], "AA 53 57 53 54 00 0B 00 01 00 13 39 E0 00 14 72 60 00 00 00 00 00 00 00 "
                      "14 00 64 00 00 03 E7");
}

TEST_F(TlsLinkTest, RejectedCommandsShowTheirStatusReport) {
    // The simulated laser is narrowed to 1260-1360 nm, so a sweep starting at 1200 nm falls
    // outside it.
    StartSim({"--laser-min-nm", "1260", "--laser-max-nm", "1360"});
    struct {
        const char *name;
        QString frame;
        int mode;
        const char *code;
        const char *line;
    } cases[] = {
        {"sweep beyond the range", kSwstHeadText + SweepStartBlockText(1200000, 1340000, 20), 3,
         "0002", "  TLS received data is Out-Of-Range."},
        {"speed above the laser's limit",
         kSwstHeadText + SweepStartBlockText(1270000, 1340000, 900), 3, "0002",
         "  TLS received data is Out-Of-Range."},
        {"unknown command", "AA585958580000", 1, "0001", "  TLS received an unknown command."},
    };
    // Each refused command still comes back as a complete reply carrying its code, and the link
    // writes exactly one report for it: red, 12-point, and equal to the English TlsErrorReport for
    // that code.
    for (const auto &c : cases) {
        view.info.clear();
        QString reply, checksum;
        EXPECT_EQ(Exchange(c.mode, c.frame, reply, checksum), TlsReadResult::Complete) << c.name;
        EXPECT_EQ(ReplyStatusText(reply), c.code) << c.name;
        ASSERT_EQ(view.info.size(), 1u) << c.name;
        EXPECT_EQ(view.info[0].text, TlsErrorReport(c.code, 1)) << c.name;
        EXPECT_TRUE(view.info[0].text.endsWith(c.line)) << c.name;
        EXPECT_EQ(view.info[0].color, InfoColor::Red);
        EXPECT_EQ(view.info[0].pointSize, 12);
    }
}

TEST_F(TlsLinkTest, ReplyInTwoPiecesIsAssembledBeforeTheCheck) {
    // The simulator sends the reply in two parts 150 ms apart; the link must join them before it
    // takes the checksum.
    StartSim({"--laser-fault", "split", "--laser-split-ms", "150"});
    QString reply, checksum;
    EXPECT_EQ(Exchange(1, kLsonText, reply, checksum), TlsReadResult::Complete);
    EXPECT_EQ(reply.size(), 2 * 11);
    EXPECT_EQ(checksum, reply.right(4));
    EXPECT_TRUE(view.info.empty());
    // The long information block, split the same way, still yields the range.
    ReadRange();
    // 1500 nm is the simulator's lower edge when no range is given.
    EXPECT_FLOAT_EQ(values.LaserMinWavelengthNm, 1500.0f);
}

TEST_F(TlsLinkTest, WrongChecksumWithAnErrorStatusShowsNothing) {
    StartSim({"--laser-fault", "bad-checksum"});
    QString reply, checksum;
    EXPECT_EQ(Exchange(1, "AA585958580000", reply, checksum), TlsReadResult::Complete);
    EXPECT_EQ(ReplyStatusText(reply), "0001");
    EXPECT_NE(checksum, reply.right(4));
    // Unlike the rejected commands above, a 0001 status whose checksum does not match writes no
    // report.
    EXPECT_TRUE(view.info.empty());
}

TEST_F(TlsLinkTest, SilentLaserCostsTheTimeOutAndLeavesTheReplyEmpty) {
    StartSim({"--laser-fault", "silent"});
    values.ReplyTimeoutMs = 300;
    // Both rounds run against the silent laser: with ReportTimeouts 0 the time-out writes nothing,
    // with 1 it writes one red time-out report.
    for (int report : {0, 1}) {
        values.ReportTimeouts = static_cast<int16_t>(report);
        view.info.clear();
        QString frame = kLsonText, reply, checksum;
        ASSERT_TRUE(link->SendTlsCommand(1, 8, 0, frame));
        const auto t0 = Clock::now();
        EXPECT_EQ(link->ReadTlsReply(reply, checksum), TlsReadResult::TimedOut);
        // The read lasts the reply time-out plus at least 100 ms more, hence the 400 ms lower
        // bound; the upper bound leaves 700 ms of slack.
        EXPECT_GE(MsSince(t0), 100 + 300);
        EXPECT_LT(MsSince(t0), 100 + 300 + 700);
        // A time-out leaves reply empty.
        EXPECT_TRUE(reply.isEmpty());
        if (report == 0) {
            EXPECT_TRUE(view.info.empty());
        } else {
            ASSERT_EQ(view.info.size(), 1u);
            EXPECT_EQ(view.info[0].text, TlsTimeoutReport(1));
            EXPECT_EQ(view.info[0].color, InfoColor::Red);
        }
    }
}

TEST_F(TlsLinkTest, CallersOfASilentLaserActOnTheEmptyStatus) {
    StartSim({"--laser-fault", "silent"});
    values.ReplyTimeoutMs = 200;
    values.ReportTimeouts = 1;
    // The sweep setting read falls back to 0 and leaves the speed field alone.
    EXPECT_TRUE(link->ReadSweepSetting());
    EXPECT_EQ(values.SweepSettingCode, 0);
    // The speed field keeps its default "100".
    EXPECT_EQ(view.text3, "100");
    // Setting a wavelength reports the time-out, then the empty status as unknown.
    values.LaserMinWavelengthNm = 1500.0f;
    values.LaserMaxWavelengthNm = 1630.0f;
    view.info.clear();
    view.text4 = "1550";
    EXPECT_FALSE(link->SetTlsWavelength());
    // Two reports in order, the time-out and then the empty status treated as an unknown code, and
    // no critical box; the closed-port case below does show one.
    ASSERT_EQ(view.info.size(), 2u);
    EXPECT_EQ(view.info[0].text, TlsTimeoutReport(1));
    EXPECT_EQ(view.info[1].text, TlsErrorReport("", 1));
    EXPECT_TRUE(view.boxes.isEmpty());
}

TEST_F(TlsLinkTest, PartialReplyEndsInTheSecondStageWithThePartReceived) {
    StartSim({"--laser-fault", "partial"});
    values.ReplyTimeoutMs = 200;
    values.ReportTimeouts = 2; // any non-zero value reports a second-stage time-out
    QString reply, checksum;
    // Mode 5 with the SNFV frame; the partial fault cuts the reply off after part of it.
    EXPECT_EQ(Exchange(5, kSnfvText, reply, checksum), TlsReadResult::TimedOut);
    EXPECT_GE(reply.size(), 2 * kTlsHeaderBytes);
    // A full 42-word information reply is 9 + 84 = 93 bytes, 9 being the size of a frame with no
    // words, so a shorter reply ends in the second stage with whatever arrived.
    EXPECT_LT(reply.size(), 2 * 93);
    // On a time-out no checksum is handed back.
    EXPECT_TRUE(checksum.isEmpty());
    ASSERT_EQ(view.info.size(), 1u);
    EXPECT_EQ(view.info[0].text, TlsTimeoutReport(1));
    // An information read that stops early keeps the range it had.
    values.LaserMinWavelengthNm = 1.0f;
    TlsInfoFields fields;
    EXPECT_TRUE(link->ReadTlsInfoFields(fields));
    EXPECT_FLOAT_EQ(values.LaserMinWavelengthNm, 1.0f);
}

TEST_F(TlsLinkTest, LateReplyWithinTheTimeOutIsTaken) {
    // The reply comes 300 ms late, inside the 1000 ms time-out, so the read completes normally.
    StartSim({"--laser-fault", "late", "--laser-late-ms", "300"});
    values.ReplyTimeoutMs = 1000;
    QString reply, checksum;
    EXPECT_EQ(Exchange(1, kLsonText, reply, checksum), TlsReadResult::Complete);
    EXPECT_EQ(ReplyStatusText(reply), "0000");
}

TEST_F(TlsLinkTest, SweepSettingCodeFromTheLaser) {
    StartSim({"--sweep-setting", "1"});
    EXPECT_TRUE(link->ReadSweepSetting());
    EXPECT_EQ(values.SweepSettingCode, 1);
    // Setting code 1 puts "120" into the speed field.
    EXPECT_EQ(view.text3, "120");
}

TEST_F(TlsLinkTest, OrdinarySweepSettingLeavesTheSpeedField) {
    StartSim({});
    // 100 is the value before any read; the ordinary answer sets 0 and leaves the speed field at
    // its "100".
    EXPECT_EQ(values.SweepSettingCode, 100);
    EXPECT_TRUE(link->ReadSweepSetting());
    EXPECT_EQ(values.SweepSettingCode, 0);
    EXPECT_EQ(view.text3, "100");
}

TEST_F(TlsLinkTest, InformationLinesStateAndRange) {
    StartSim({"--laser-min-nm", "1527.605", "--laser-pn", "TLS-C-BAND", "--laser-serial", "SN0042",
              "--laser-mfg-date", "11/02/2023"});
    // The laser is switched on first so that the information block reports state 1.
    QString frame = kLsonText, reply, checksum;
    link->SendTlsCommand(1, 8, 0, frame);
    link->ReadTlsReply(reply, checksum);

    TlsInfoFields fields;
    ASSERT_TRUE(link->ReadTlsInfoFields(fields));
    const TlsInfoLines &l = values.LaserInfoLines;
    EXPECT_EQ(l.partNumber, "TLS-C-BAND\r\n");
    EXPECT_EQ(l.serialNumber, "SN0042\r\n");
    EXPECT_EQ(l.dateEnglish, "11/02/2023\r\n");
    EXPECT_EQ(l.dateChinese, QStringLiteral("2023年11月02日\r\n"));
    EXPECT_EQ(l.laserState, "1 = On\r\n");
    // Only the lower edge was given, so the upper one stays at the simulator's 1630 nm; both are
    // printed in their shortest decimal form.
    EXPECT_EQ(l.wavelengthRange, "1527.605-1630 (nm)");
    EXPECT_EQ(values.LaserStateCode, 1);
    EXPECT_FLOAT_EQ(values.LaserMinWavelengthNm, 1527.605f);
    EXPECT_FLOAT_EQ(values.LaserMaxWavelengthNm, 1630.0f);

    // With language 2 and the laser switched off, the state line is rebuilt in Chinese with code
    // 0.
    values.LanguageMode = 2;
    frame = kLsofText;
    reply.clear();
    link->SendTlsCommand(1, 8, 0, frame);
    link->ReadTlsReply(reply, checksum);
    ASSERT_TRUE(link->ReadTlsInfoFields(fields));
    EXPECT_EQ(values.LaserInfoLines.laserState, QStringLiteral("0 = 关\r\n"));
    EXPECT_EQ(values.LaserStateCode, 0);
}

TEST_F(TlsLinkTest, ModuleAnswerToTheInformationCommandKeepsTheLaserRange) {
    StartSim({"--laser-min-nm", "1510", "--laser-max-nm", "1620"});
    ReadRange();
    link->ClosePort();
    // The SNFV reply on port 6 has a different word count, so the part number is read but no state
    // or range.
    ASSERT_TRUE(link->OpenPort(6)); // the analyzer module answers SNFV with its own N
    TlsInfoFields fields;
    ASSERT_TRUE(link->ReadTlsInfoFields(fields));
    EXPECT_TRUE(values.LaserInfoLines.partNumber.startsWith("KMR"));
    EXPECT_FALSE(fields.hasStateAndRange);
    // The range read from the laser earlier survives, and so does the range line built from it.
    EXPECT_FLOAT_EQ(values.LaserMinWavelengthNm, 1510.0f);
    EXPECT_FLOAT_EQ(values.LaserMaxWavelengthNm, 1620.0f);
    EXPECT_EQ(values.LaserInfoLines.wavelengthRange, "1510-1620 (nm)");
}

TEST_F(TlsLinkTest, WavelengthOutsideTheRangeIsNeverSent) {
    StartSim({});
    struct {
        const char *text4;
        bool readRangeFirst;
        QString shown;
    } cases[] = {
        {"1550", false, WavelengthOutOfRangeText(1)}, // no range read yet
        {"0", false, WavelengthOutOfRangeText(1)},
        {"1499.999", true, WavelengthOutOfRangeText(1)},
        {"1630.001", true, WavelengthOutOfRangeText(1)},
        {"-1550", true, WavelengthOutOfRangeText(1)},
        {"99999999999", true, WavelengthOutOfRangeText(1)},
        {"15x0", true, FieldRefusedText(FieldProblem::NotANumber, "15x0", false, 1)},
    };
    for (const auto &c : cases) {
        // The range is read once, before the first case that needs it, and kept for the rest.
        if (c.readRangeFirst && values.LaserMaxWavelengthNm == 0.0f)
            ReadRange();
        view.info.clear();
        view.text4 = c.text4;
        // Each refused wavelength writes one red report and sends nothing: the out-of-range text
        // for numbers, and the refusal naming the text for one that is not a number.
        EXPECT_FALSE(link->SetTlsWavelength()) << c.text4;
        ASSERT_EQ(view.info.size(), 1u) << c.text4;
        EXPECT_EQ(view.info[0].text, c.shown) << c.text4;
        EXPECT_EQ(view.info[0].color, InfoColor::Red);
    }
    view.text4 = "1630"; // the edges are inside
    EXPECT_TRUE(link->SetTlsWavelength());
    view.text4 = "1500";
    EXPECT_TRUE(link->SetTlsWavelength());
    // Only the two edge values reached the laser as GOWL frames, so none of the refused ones did.
    QStringList gowl = Received().filter("AA 47 4F 57 4C");
    EXPECT_EQ(gowl.size(), 2);
}

TEST_F(TlsLinkTest, SweepFieldsThatDoNotFitTheirWordsAreRefused) {
    StartSim({});
    struct {
        const char *start, *stop, *speed;
        FieldProblem problem;
        const char *refused;
        bool isSpeed;
    } cases[] = {
        {"1260", "1340", "70000", FieldProblem::TooLarge, "70000", true},
        {"1260", "1340", "-5", FieldProblem::Negative, "-5", true},
        {"-1260", "1340", "20", FieldProblem::Negative, "-1260", false},
        {"1260", "5000000", "20", FieldProblem::TooLarge, "5000000", false},
        {"1260", "", "20", FieldProblem::NotANumber, "", false},
    };
    // Speed 70000 exceeds the 65535 its 2-byte word holds, and a stop of 5000000 nm is 5e9 pm,
    // beyond the 4294967295 of a 32-bit word; an empty field is not a number.
    for (const auto &c : cases) {
        view.info.clear();
        EXPECT_FALSE(link->SendSweepStart(c.start, c.stop, c.speed)) << c.refused;
        ASSERT_EQ(view.info.size(), 1u);
        // The refusal names the problem, the text as typed and whether it was the speed field.
        EXPECT_EQ(view.info[0].text, FieldRefusedText(c.problem, c.refused, c.isSpeed, 1));
        EXPECT_EQ(view.info[0].color, InfoColor::Red);
    }
    // No SWST frame reached the laser in any of the cases.
    EXPECT_TRUE(Received().filter("AA 53 57 53 54").isEmpty());
}

TEST_F(TlsLinkTest, MalformedFrameTextIsNotSent) {
    StartSim({});
    const struct {
        QString text;
        int lastIndex;
    } cases[] = {
        {"AA4C534F4E0000", 10},     // N = 0 but 11 bytes claimed
        {"AA474F574C0002001", 12},  // a digit short
        {"AA4C534F4E00000G", 8},    // not hexadecimal, and too long
        {"AA53575354000B0001", 30}, // the sweep block missing
    };
    for (const auto &c : cases) {
        view.info.clear();
        QString frame = c.text;
        // Each malformed text is refused before sending, with one MalformedFrameText report.
        EXPECT_FALSE(link->SendTlsCommand(1, c.lastIndex, 0, frame)) << c.text.toStdString();
        ASSERT_EQ(view.info.size(), 1u);
        EXPECT_EQ(view.info[0].text, MalformedFrameText(1));
    }
    // Mode 2 refuses values beyond 32 bits instead of writing a ninth digit.
    QString frame = kGowlHeadText;
    // 0x100000000 is 2^32, which would need nine hex digits; -1 is refused as well.
    EXPECT_FALSE(link->SendTlsCommand(2, 12, 0x100000000ll, frame));
    frame = kGowlHeadText;
    EXPECT_FALSE(link->SendTlsCommand(2, 12, -1, frame));
    // A checksum the caller appended already is replaced, not sent twice.
    frame = "AA4C534F4E0000FFFF";
    // The trailing FFFF is replaced by the computed 013C, so the laser gets the same 9 bytes as a
    // fresh LSON.
    EXPECT_TRUE(link->SendTlsCommand(1, 8, 0, frame));
    QString reply, checksum;
    link->ReadTlsReply(reply, checksum);
    EXPECT_EQ(Received(), QStringList{"AA 4C 53 4F 4E 00 00 01 3C"});
}

TEST_F(TlsLinkTest, ClosedPortEndsTheStepAndWavelengthSettingShowsItsBox) {
    StartSim({});
    ReadRange();
    link->ClosePort();
    QString frame = kLsonText, reply, checksum;
    // With the port closed, sending fails and the read reports PortFault instead of waiting out
    // the time-out.
    EXPECT_FALSE(link->SendTlsCommand(1, 8, 0, frame));
    EXPECT_EQ(link->ReadTlsReply(reply, checksum), TlsReadResult::PortFault);
    TlsInfoFields fields;
    EXPECT_FALSE(link->ReadTlsInfoFields(fields));
    EXPECT_FALSE(link->ReadSweepSetting());
    view.text4 = "1550";
    EXPECT_FALSE(link->SetTlsWavelength());
    // Of these calls, only the wavelength setting shows a critical box; RecordingView stores its
    // title and text joined by "|".
    EXPECT_EQ(view.boxes, QStringList{" Warning | Wavelength setting failed!"});
}

TEST_F(TlsLinkTest, PortVanishingDuringAReadEndsItWithoutWaitingOut) {
    StartSim({"--laser-fault", "silent"});
    values.ReplyTimeoutMs = 10000;
    QString frame = kLsonText, reply, checksum;
    ASSERT_TRUE(link->SendTlsCommand(1, 8, 0, frame));
    // The timer fires while ReadTlsReply is waiting, which works only because the read keeps
    // events running.
    QTimer::singleShot(200, [this] { sim->stop(); });
    const auto t0 = Clock::now();
    EXPECT_EQ(link->ReadTlsReply(reply, checksum), TlsReadResult::PortFault);
    // Far short of the 10 s reply time-out: the vanished port ends the read early.
    EXPECT_LT(MsSince(t0), 5000);
    EXPECT_TRUE(reply.isEmpty());
    // The link has closed its port after the fault.
    EXPECT_FALSE(link->IsPortOpen());
}

} // namespace
