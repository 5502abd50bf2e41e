// A client's bytes as kmrd's SCPI layer takes them: cut into messages, parsed, resolved in
// a tree with the common commands and settings of every parameter kind, answered. The
// first byte sets how the rest is split into feeds, as a socket would hand it over.
#include "scpi/session.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace kmrd::scpi;

struct Instrument {
    double number = 0;
    bool flag = false;
    int choice = 0;
    std::string text;
    bool pending = false;
};

CommandTree &Tree(Instrument &ins) {
    static CommandTree tree;
    static bool built = false;
    if (!built) {
        AddCommonCommands(tree);
        tree.add("SENSe#:WAVelength:STARt", [&ins](Call &c) {
            if (c.expect(1, 1))
                if (auto v = c.number(0, {Unit::Wavelength, 1000, 1700, 1530, true}))
                    ins.number = *v;
        });
        tree.add("SENSe#:WAVelength:STARt?",
                 [&ins](Call &c) { c.reply(FormatDouble(ins.number)); });
        tree.add("SOURce:POWer[:STATe]", [&ins](Call &c) {
            if (c.expect(1, 1))
                if (auto v = c.boolean(0))
                    ins.flag = *v;
        });
        tree.add("SENSe:FUNCtion", [&ins](Call &c) {
            if (c.expect(1, 1))
                if (auto v = c.choice(0, {"DEVice", "LASer", "POWer"}))
                    ins.choice = *v;
        });
        tree.add("SYSTem:NAME", [&ins](Call &c) {
            if (c.expect(1, 1) && c.params()[0].kind == Parameter::Kind::String)
                ins.text = c.params()[0].text;
        });
        tree.add("TRACe:DATA?", [](Call &c) {
            const float values[] = {1.5f, -2.25f, 3e-7f};
            c.reply(EncodeFloats(values, c.session().format()));
        });
        tree.add("INITiate[:IMMediate]", [&ins](Call &) { ins.pending = true; });
        tree.add("ABORt", [&ins](Call &c) {
            ins.pending = false;
            c.session().operationChanged();
        });
        built = true;
    }
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // One tree for the run (its handlers hold the instrument), a fresh instrument per input.
    static Instrument ins;
    ins = Instrument{};
    Session session(Tree(ins), {[] { return ins.pending; },
                                [] { return static_cast<uint16_t>(ins.pending ? 16 : 0); },
                                [](int code) { return "device " + std::to_string(code); }});
    session.setOutputLimit(4096);
    const size_t step = 1 + data[0] % 64;
    for (size_t at = 1; at < size; at += step) {
        const size_t n = std::min(step, size - at);
        session.feed(reinterpret_cast<const char *>(data + at), n);
        session.run();
        if (session.errors().count() > ErrorQueue::kDefaultCapacity) {
            std::fprintf(stderr, "error queue past its capacity\n");
            std::abort();
        }
        if (session.output().size() > 4096 + 64) {
            std::fprintf(stderr, "answers past the unread limit\n");
            std::abort();
        }
        // A waiting client is released when the operation ends, as the server does.
        if (session.waiting() && (data[at] & 1)) {
            ins.pending = false;
            session.operationChanged();
            // It may wait again only behind an operation a later message started.
            if (session.waiting() && !ins.pending) {
                std::fprintf(stderr, "still waiting with no operation pending\n");
                std::abort();
            }
        }
        session.output().clear();
    }
    return 0;
}
