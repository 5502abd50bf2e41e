/*
 * Checks the station's settings commands through SCPI clients. One test sets and reads back values
 * in different spellings and units. Another sends bad commands, expects exactly the listed error
 * codes and confirms the defaults are unchanged. A third checks identity strings built from the
 * module options. The last shows that the error queue, status registers and data format belong to
 * each client, while measurement settings are shared.
 */
#include "kmrd_fixture.h"

#include <string>
#include <vector>

namespace kmrtest {
namespace {

class SettingsTest : public KmrdTest {};

TEST_F(SettingsTest, SettingsReadBackInEveryForm) {
    startStation();
    auto c = client();
    struct Case {
        const char *set;
        const char *query;
        const char *expected;
    };
    // Units are normalised on read-back: "1.56um" reads 1560 and "1545000PM" reads 1545. Compound
    // queries answer with ";" between values. An empty set string makes the row a query only.
    const std::vector<Case> cases = {
        {"SENS:WAV:STAR 1540", "SENS:WAV:STAR?", "1540"},
        {"sense:wavelength:stop 1.56um", "SENSE:WAVELENGTH:STOP?", "1560"},
        {"SENS:WAV:STAR 1545000PM;STOP 1555NM", "SENS:WAV:STAR?;STOP?", "1545;1555"},
        {"SENS:SWE:SPE 50NM/S", "SENS:SWE:SPE?", "50"},
        {"SENS:SWE:POIN MAX", "SENS:SWE:POIN?", "20001"},
        {"SENS:SWE:POIN DEF", "SENS:SWE:POIN?", "2001"},
        {"SENS:AVER:COUN 4", "SENS:AVER:COUN?", "4"},
        {"SENS:CHAN 2", "SENS:CHAN?", "2"},
        {"SENS:FUNC LAS", "SENS:FUNC?", "LAS"},
        {"SENS:FUNC power", "SENS:FUNC?", "POW"},
        {"CALC:ANAL:DIR REFL", "CALC:ANAL:DIR?", "REFL"},
        {"CALC:ANAL:LEV 0.5DB", "CALC:ANAL:LEV?", "0.5"},
        {"CALC:REF:STAT ON", "CALC:REF:STAT?", "1"},
        {"CALC:REF:STAT 0", "CALC:REF:STAT?", "0"},
        {"FORM REAL,64", "FORM?", "REAL,64"},
        {"FORM:DATA ASC", "FORM:DATA?", "ASC"},
        {"FORM:BORD SWAP", "FORM:BORD?", "SWAP"},
        {"*ESE 36", "*ESE?", "36"},
        {"", "SENS:WAV:STAR? MIN;STOP? MAX", "1000;1700"},
        {"", "SYST:VERS?", "1999.0"},
        {"", "STAT:OPER:COND?", "0"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.set);
        // Tests the first character, so an empty set string skips the send.
        if (*k.set) {
            ASSERT_TRUE(c->send(std::string(k.set) + "\n"));
        }
        EXPECT_EQ(c->query(k.query), k.expected);
        // Draining the queue after every row ties each error to the row that caused it rather than
        // letting errors pile up.
        EXPECT_EQ(errors(*c), std::vector<int>{});
    }
}

TEST_F(SettingsTest, BadInputGivesItsStandardErrorAndChangesNothing) {
    startStation();
    auto c = client();
    struct Case {
        const char *command;
        std::vector<int> errors;
    };
    // The last two rows end with a command that puts the changed setting back to its default, so
    // the check after each row still reads the defaults.
    const std::vector<Case> cases = {
        {"SENS:WAV:MIDD 1550", {-113}},
        {"SENS:WAV:STAR abc", {-104}},
        {"SENS:WAV:STAR 'x'", {-104}},
        {"SENS:WAV:STAR 1550DB", {-131}},
        {"SENS:WAV:STAR 2000", {-222}},
        {"SENS:SWE:POIN 20002", {-222}},
        {"SENS:CHAN 3", {-222}},
        {"SENS:AVER:COUN 0", {-222}},
        {"SENS:FUNC FOO", {-224}},
        {"SENS:WAV:STAR", {-109}},
        {"SENS:WAV:STAR 1540,1545", {-108}},
        {"SENS:WAV:STAR 1540 1545", {-103}},
        {"FOO 1;:SENS:WAV:STAR 1540", {-113}}, // the rest of the line is dropped
        {"FORM REAL,48", {-224}},
        {"FORM REAL,16", {-222}},
        {"*ESE 256", {-222}},
        {"INST:MOD:CONN COM99", {-222}},
        {"INST:MOD:CONN LPT1", {-224}},
        {"SOUR:POW:STAT ON", {-241}},
        {"INST:LAS:INFO?", {-241}},
        {"TRAC:DATA? LEV", {-230}},
        {"CALC:CHAN:COUN?", {-230}},
        {"TRAC:DATA? PHASE", {-224}},
        {"CALC:REF:STAT ON;:INIT;:CALC:REF:STAT OFF", {-221}},    // no background yet
        {"SENS:WAV:STAR 1565;:INIT;:SENS:WAV:STAR 1530", {-221}}, // start not below stop
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.command);
        ASSERT_TRUE(c->send(std::string(k.command) + "\n"));
        // A row that applied part of its line before failing would show up here as a moved value.
        EXPECT_EQ(errors(*c), k.errors);
        // No setting moved, and the server still answers.
        EXPECT_EQ(c->query("SENS:WAV:STAR?;STOP?;:SENS:SWE:POIN?;:SENS:CHAN?;:FORM?"),
                  "1530;1565;2001;1;ASC");
    }
    // After all the bad input, no operation is reported as running.
    EXPECT_EQ(c->query("STAT:OPER:COND?"), "0");
}

TEST_F(SettingsTest, IdentityAndInformationComeFromTheModule) {
    // The serial and part number passed as options must appear as fields in both *IDN? and
    // INST:MOD:INFO?.
    startStation({"--serial", "SN-KMRD-7", "--pn", "KMRCB-100"});
    auto c = client();
    const std::string idn = c->query("*IDN?");
    EXPECT_EQ(idn.rfind("Lumavo,", 0), 0u) << idn;
    EXPECT_NE(idn.find(",SN-KMRD-7,"), std::string::npos) << idn;
    const std::string info = c->query("INST:MOD:INFO?");
    EXPECT_EQ(info.rfind("\"KMRCB-100\",\"SN-KMRD-7\",", 0), 0u) << info;
    EXPECT_EQ(c->query("INST:MOD:CONN?"), "1");
    EXPECT_EQ(c->query("INST:LAS:CONN?"), "0");
    EXPECT_EQ(c->query("*TST?"), "0");
    EXPECT_NE(c->query("SYST:PORT?").find("\"COM6,MODULE,KMRCB-100\""), std::string::npos);
}

TEST_F(SettingsTest, EachClientHasItsOwnQueueStatusAndFormat) {
    startStation();
    auto a = client();
    auto b = client();
    ASSERT_TRUE(a->send("FOO\nFORM REAL,32\n*ESE 32\n"));
    EXPECT_EQ(a->query("SYST:ERR:COUN?"), "1");
    // The error, *ESE and FORM sent by a leave b at zeros and ASC.
    EXPECT_EQ(b->query("SYST:ERR:COUN?;*ESR?;*ESE?;FORM?"), "0;0;0;ASC");
    EXPECT_EQ(a->query("*STB?"), "36"); // error queue and event summary
    // ESR reads 32, the event enabled by a's *ESE 32, and the REAL,32 format stays in force for a.
    EXPECT_EQ(a->query("*ESR?;FORM?"), "32;REAL,32");
    // Settings are the station's: one client's change is the other's.
    ASSERT_TRUE(a->send("SENS:WAV:STAR 1540\n"));
    EXPECT_EQ(b->query("SENS:WAV:STAR?"), "1540");
    // *RST sets the settings back, and the asking client's format.
    ASSERT_TRUE(a->send("*RST\n"));
    // *RST sent by a resets the shared start wavelength that b reads, but only a's own format is
    // checked afterwards.
    EXPECT_EQ(b->query("SENS:WAV:STAR?"), "1530");
    EXPECT_EQ(a->query("FORM?"), "ASC");
}

} // namespace
} // namespace kmrtest
