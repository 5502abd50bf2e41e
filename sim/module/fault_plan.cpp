/*
 * Builds a FaultPlan from the command-line options and answers which replies the plan touches.
 * fromOptions starts from an identity page map and applies each --fault in the order given, so a
 * later fault of the same name overrides an earlier one. It then reads the standalone options,
 * which override their --fault forms. resolveTrigTarget has to run once every command is
 * registered, before trigApplies is used. The help text here also feeds the main program's check
 * for unknown options.
 */
#include "module/fault_plan.h"

#include "calibration/calibration_image.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace kmrsim {

namespace {

// strtol with base 0 takes decimal, 0x hex and leading-zero octal, so "0x10" gives 16 and "010"
// gives 8. Empty text or any trailing character is refused.
long parseNumber(const std::string &fault, const std::string &text) {
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0')
        throw std::invalid_argument("--fault " + fault + " needs a whole number, not '" + text +
                                    "'");
    return v;
}

// A missing value ("status") and an empty one ("status=") are both refused.
std::string needValue(const std::string &name, const std::optional<std::string> &arg) {
    if (!arg || arg->empty())
        throw std::invalid_argument("--fault " + name + " needs a value: " + name + "=N");
    return *arg;
}

// Only the length is checked, not the characters.
std::string checkWord(const std::string &w) {
    if (w.size() != 4)
        throw std::invalid_argument("a command word has four letters: '" + w + "'");
    return w;
}

} // namespace

FaultPlan FaultPlan::fromOptions(const SimOptions &opts) {
    FaultPlan p;
    // Starts as the identity map, with page p served as p, so faults that leave the map alone
    // change nothing.
    for (int i = 0; i < kCalPageCount; ++i)
        p.pageMap.push_back(static_cast<uint16_t>(i));

    for (const std::string &option : opts.getAll("fault")) {
        std::string name = option;
        std::optional<std::string> arg;
        // The value may follow '=' or ':', split at the first of either: "status:9" gives the name
        // "status" and the value "9". Faults that take no value ignore one if it is given.
        if (auto eq = option.find_first_of("=:"); eq != std::string::npos) {
            name = option.substr(0, eq);
            arg = option.substr(eq + 1);
        }
        if (name == "silent") {
            p.silent = true;
        } else if (name == "bad-checksum") {
            p.badChecksum = true;
        } else if (name == "garbage-before") {
            p.garbageBefore = true;
        } else if (name == "split-pause") {
            p.splitPause = true;
        } else if (name == "hang-up") {
            p.hangUp = true;
        } else if (name == "status") {
            long v = parseNumber(name, needValue(name, arg));
            if (v < 0 || v > 0xFFFF)
                throw std::invalid_argument("--fault status=N needs a status 0..65535");
            p.replyStatus = static_cast<uint16_t>(v);
        } else if (name == "reply-word") {
            p.replyWord = checkWord(needValue(name, arg));
        } else if (name == "trig4" || name == "trig5" || name == "trig9") {
            // The status is the digit after "trig": 4, 5 or 9.
            p.trigStatus = static_cast<uint16_t>(name[4] - '0');
        } else if (name == "trig") {
            long v = parseNumber(name, needValue(name, arg));
            if (v < 1 || v > 0xFFFF)
                throw std::invalid_argument("--fault trig=N needs a status 1..65535");
            p.trigStatus = static_cast<uint16_t>(v);
        } else if (name == "corrupt-cal-byte") {
            long v = parseNumber(name, needValue(name, arg));
            if (v < 0 || v >= static_cast<long>(kCalImageSize))
                throw std::invalid_argument("--fault corrupt-cal-byte needs an offset 0..32767");
            p.corruptCalByte = static_cast<size_t>(v);
        } else if (name == "page-order") {
            p.pageOrder = true;
            if (!arg) {
                // Pages 6..0 first, page 7 last: the table still completes on the last reply.
                for (int i = 0; i < 7; ++i)
                    p.pageMap[i] = static_cast<uint16_t>(6 - i);
            } else {
                // Entries past the given list keep their identity value: "3,1" maps page 0 to 3
                // and page 1 to 1, and every later page to itself. An empty item, as in "1,,2", is
                // refused by parseNumber.
                std::stringstream ss(*arg);
                std::string item;
                for (int i = 0; std::getline(ss, item, ','); ++i) {
                    if (i >= kCalPageCount)
                        throw std::invalid_argument("--fault page-order takes at most 8 pages");
                    long v = parseNumber(name, item);
                    if (v < 0 || v > 0xFFFF)
                        throw std::invalid_argument("--fault page-order: page numbers are 16-bit");
                    p.pageMap[i] = static_cast<uint16_t>(v);
                }
            }
        } else if (name == "silent-after-pages") {
            long v = parseNumber(name, needValue(name, arg));
            if (v < 0)
                throw std::invalid_argument("--fault silent-after-pages needs 0 or more");
            // 0 silences the module at its first CTAB request.
            p.silentAfterPages = static_cast<int>(v);
        } else {
            throw std::invalid_argument("unknown fault '" + name + "' (see --help)");
        }
    }
    // The two faults that take a value may also be given as options of their own.
    if (opts.has("corrupt-cal-byte")) {
        // Read after the --fault loop, so this value wins over --fault corrupt-cal-byte=OFF.
        long v = opts.getInt("corrupt-cal-byte", 0);
        if (v < 0 || v >= static_cast<long>(kCalImageSize))
            throw std::invalid_argument("--corrupt-cal-byte needs an offset 0..32767");
        p.corruptCalByte = static_cast<size_t>(v);
    }
    if (opts.has("silent-after-pages")) {
        long v = opts.getInt("silent-after-pages", 0);
        if (v < 0)
            throw std::invalid_argument("--silent-after-pages needs 0 or more");
        p.silentAfterPages = static_cast<int>(v);
    }
    if (opts.has("page-order-from")) {
        // The value is a request count from 1; the CTAB handler remaps pages from request number
        // pageOrderFrom on.
        long v = opts.getInt("page-order-from", 1);
        if (v < 1)
            throw std::invalid_argument("--page-order-from counts CTAB requests from 1");
        p.pageOrderFrom = static_cast<int>(v);
    }
    // Each listed word needs four characters, and duplicates collapse in the set.
    for (const std::string &w : opts.getAll("fault-on"))
        p.replyFaultWords.insert(checkWord(w));
    for (const std::string &w : opts.getAll("trig-on"))
        p.trigWords.insert(checkWord(w));
    // Without these options the struct defaults stay: 8 bytes, 50 ms and 700 ms.
    p.garbageBytes = static_cast<int>(opts.getInt("garbage-bytes", p.garbageBytes));
    p.garbagePauseMs = static_cast<int>(opts.getInt("garbage-pause-ms", p.garbagePauseMs));
    p.splitPauseMs = static_cast<int>(opts.getInt("split-pause-ms", p.splitPauseMs));
    // Checked after all three are read, so one message covers a negative value in any of them.
    if (p.garbageBytes < 0 || p.garbagePauseMs < 0 || p.splitPauseMs < 0)
        throw std::invalid_argument("fault sizes and pauses cannot be negative");
    return p;
}

void FaultPlan::resolveTrigTarget(bool sweepCommandKnown) {
    // Only fills the target when a trig status is set and no word was named. Without TLSS the set
    // stays empty, which trigApplies reads as every command.
    if (trigStatus != 0 && trigWords.empty() && sweepCommandKnown)
        trigWords.insert("TLSS");
}

bool FaultPlan::replyFaultsApply(const std::string &word) const {
    return replyFaultWords.empty() || replyFaultWords.count(word) != 0;
}

bool FaultPlan::trigApplies(const std::string &word) const {
    // A trig status of 0 turns the fault off whatever words are named.
    return trigStatus != 0 && (trigWords.empty() || trigWords.count(word) != 0);
}

uint16_t FaultPlan::servedPage(uint16_t requested) const {
    // Page numbers past the map pass through unchanged.
    return requested < pageMap.size() ? pageMap[requested] : requested;
}

const char *FaultPlan::helpText() {
    // Appended to the usage by the main program. Its option names are what the unknown-option
    // check accepts, so any option the plan reads needs its name in this text.
    return R"(Faults (repeatable: --fault NAME or --fault NAME=VALUE):
  silent                 never answer (commands are still read, and traced)
  bad-checksum           replies carry a checksum one too high
  garbage-before         send --garbage-bytes N (8) bytes of noise, no 0xAA among them,
                         then wait --garbage-pause-ms (50; 0 = send the frame at once)
  split-pause            pause --split-pause-ms (700) halfway through each reply's body
  hang-up                close the line instead of answering, as a pulled USB adapter
                         does; the module stops (limit it with --fault-on WORD)
  status=N               replies carry status word N instead of their own
  reply-word=WORD        replies go out under the command word WORD instead of their own
  trig4 | trig5 | trig9  answer "TRIG" with status 4, 5 or 9 instead of the reply
  trig=N                 the same with any status N
                         Trig faults apply to the commands named by --trig-on WORD
                         (repeatable); without it to the sweep command "TLSS" when the
                         module knows it, else to every command.
  corrupt-cal-byte=OFF   flip (XOR 0xFF) the byte at offset OFF of the transmitted
                         calibration image (also: --corrupt-cal-byte OFF)
  page-order             the reply to CTAB page p carries page 6-p (p < 7), page 7 last
  page-order=q0,...,q7   the reply to CTAB page p carries page qp (any 16-bit number;
                         a number above 7 comes with a page of zeros)
  --page-order-from N    page-order applies from the N-th CTAB request on (default 1;
                         9: a first connection gets the whole table, the next ones not)
  silent-after-pages=N   answer N CTAB pages, then never answer anything again
                         (also: --silent-after-pages N)
  --fault-on WORD        (repeatable) limit silent, bad-checksum, garbage-before,
                         split-pause, hang-up, status and reply-word to the replies to
                         these commands)";
}

} // namespace kmrsim
