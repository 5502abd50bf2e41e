// The commands every client has the same way, whatever the instrument: status reporting,
// the error queue, synchronisation with the pending operation.
#include "session.h"

namespace kmrd::scpi {
namespace {

// Masks take whole numbers from 0 to 255 (or 65535) with default 0, and ToNumber rounds a fraction
// before checking the range.
const NumberSpec kByteMask{Unit::None, 0, 255, 0, true};
const NumberSpec kWordMask{Unit::None, 0, 65535, 0, true};

// Pops the oldest error, or 0 "No error" from an empty queue, and answers it in the form
// -113,"Undefined header".
void ReplyNextError(Call &c) {
    QueuedError e = c.session().errors().pop();
    std::string quoted;
    // A store's or a library's message may span lines; the answer must stay one.
    for (char ch : e.text) {
        // Each run of control characters becomes one space, and none is added after an existing
        // space: "bad\r\nline" becomes "bad line".
        if (static_cast<unsigned char>(ch) < 0x20) {
            if (quoted.empty() || quoted.back() != ' ')
                quoted.push_back(' ');
            continue;
        }
        quoted.push_back(ch);
        // A quote in the text is doubled so the quoted string stays intact: x"y is sent as x""y.
        if (ch == '"')
            quoted.push_back('"');
    }
    c.reply(FormatInt(e.code) + ",\"" + quoted + "\"");
}

} // namespace

// Every handler first checks its parameter count with expect and does nothing more when that check
// fails.
void AddCommonCommands(CommandTree &tree) {
    tree.add("*CLS", [](Call &c) {
        if (c.expect(0, 0))
            c.session().clearStatus();
    });
    tree.add("*ESE", [](Call &c) {
        if (!c.expect(1, 1))
            return;
        if (auto v = c.number(0, kByteMask))
            c.session().status().ese = static_cast<uint8_t>(*v);
    });
    tree.add("*ESE?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply(FormatInt(c.session().status().ese));
    });
    tree.add("*ESR?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply(FormatInt(c.session().status().takeEsr()));
    });
    tree.add("*SRE", [](Call &c) {
        if (!c.expect(1, 1))
            return;
        // Bit 6 cannot be enabled: it is the summary itself.
        if (auto v = c.number(0, kByteMask))
            c.session().status().sre =
                static_cast<uint8_t>(static_cast<int>(*v) & ~stb::kServiceRequest);
    });
    tree.add("*SRE?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply(FormatInt(c.session().status().sre));
    });
    tree.add("*STB?", [](Call &c) {
        if (!c.expect(0, 0))
            return;
        Session &s = c.session();
        // The status byte is computed on each read from the error queue count and whether a
        // response is pending.
        c.reply(FormatInt(s.status().statusByte(s.errors().count() > 0, s.responsePending())));
    });
    tree.add("*OPC", [](Call &c) {
        if (!c.expect(0, 0))
            return;
        // With an operation running, the completion bit is armed for later; otherwise it is set in
        // the event register at once.
        if (c.session().operationPending())
            c.session().armOperationComplete();
        else
            c.session().status().esr |= esr::kOperationComplete;
    });
    tree.add("*OPC?", [](Call &c) {
        if (!c.expect(0, 0))
            return;
        // With an operation running, the "1" is left to the wait; otherwise it is answered now.
        if (c.session().operationPending())
            c.waitForOperation();
        else
            c.reply("1");
    });
    tree.add("*WAI", [](Call &c) {
        // With nothing pending, *WAI does nothing.
        if (c.expect(0, 0) && c.session().operationPending())
            c.waitForOperation();
    });
    tree.add("SYSTem:ERRor[:NEXT]?", [](Call &c) {
        if (c.expect(0, 0))
            ReplyNextError(c);
    });
    tree.add("SYSTem:ERRor:COUNt?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply(FormatInt(static_cast<long long>(c.session().errors().count())));
    });
    tree.add("SYSTem:ERRor:ALL?", [](Call &c) {
        if (!c.expect(0, 0))
            return;
        // Every queued error in one response, or 0 "No error" when there is none.
        do {
            ReplyNextError(c);
        } while (c.session().errors().count() > 0);
    });
    tree.add("SYSTem:VERSion?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply("1999.0");
    });
    // Reading the event register goes through takeOperEvent, and the condition register below is
    // read as it stands.
    tree.add("STATus:OPERation[:EVENt]?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply(FormatInt(c.session().status().takeOperEvent()));
    });
    tree.add("STATus:OPERation:CONDition?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply(FormatInt(c.session().status().operCondition));
    });
    tree.add("STATus:OPERation:ENABle", [](Call &c) {
        if (!c.expect(1, 1))
            return;
        if (auto v = c.number(0, kWordMask))
            c.session().status().operEnable = static_cast<uint16_t>(*v);
    });
    tree.add("STATus:OPERation:ENABle?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply(FormatInt(c.session().status().operEnable));
    });
    tree.add("FORMat[:DATA]", [](Call &c) {
        if (!c.expect(1, 2))
            return;
        // "FORM ASC,8" sets Ascii and ignores the 8; "FORM REAL" gives Real32 and "FORM REAL,64"
        // gives Real64.
        auto kind = c.choice(0, {"ASCii", "REAL"});
        if (!kind)
            return;
        ResponseFormat &f = c.session().format();
        if (*kind == 0) {
            // ASCii takes an optional length that changes nothing: numbers read back exactly.
            f.data = DataFormat::Ascii;
            return;
        }
        int bits = 32;
        if (c.params().size() == 2) {
            // The 32 to 64 range rejects 16 with -222 before this check; 48 passes the range and
            // then gets -224 here.
            auto v = c.number(1, {Unit::None, 32, 64, 32, true});
            if (!v)
                return;
            if (*v != 32 && *v != 64) {
                c.error(err::kIllegalParameterValue, "REAL takes 32 or 64");
                return;
            }
            bits = static_cast<int>(*v);
        }
        f.data = bits == 32 ? DataFormat::Real32 : DataFormat::Real64;
    });
    tree.add("FORMat[:DATA]?", [](Call &c) {
        if (!c.expect(0, 0))
            return;
        const DataFormat d = c.session().format().data;
        // The answer uses short forms, which the set command accepts back.
        c.reply(d == DataFormat::Ascii ? "ASC" : d == DataFormat::Real32 ? "REAL,32" : "REAL,64");
    });
    tree.add("FORMat:BORDer", [](Call &c) {
        if (!c.expect(1, 1))
            return;
        if (auto v = c.choice(0, {"NORMal", "SWAPped"}))
            c.session().format().swapped = *v == 1;
    });
    tree.add("FORMat:BORDer?", [](Call &c) {
        if (c.expect(0, 0))
            c.reply(c.session().format().swapped ? "SWAP" : "NORM");
    });
    tree.add("STATus:PRESet", [](Call &c) {
        // Only the operation enable mask is cleared here.
        if (c.expect(0, 0))
            c.session().status().operEnable = 0;
    });
}

} // namespace kmrd::scpi
