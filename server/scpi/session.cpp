/*
 * Runs one client's messages. run() takes complete messages from the reader, parses each, and
 * carries out its commands in order through the command tree, with Call as the handler's view. A
 * command that asks to wait leaves message_ and next_ in place and sets waiting_.
 * operationChanged() later calls run() again, which resumes at that same command. Response units
 * gather in units_ and move to output_, joined by ';' and ended by LF, only when the whole message
 * is done.
 */
#include "session.h"

#include <charconv>
#include <cstdio>

namespace kmrd::scpi {

Session::Session(const CommandTree &tree, SessionHooks hooks)
    : tree_(tree), hooks_(std::move(hooks)) {}

// Positive codes take their text from the device hook, others the standard text. An empty text
// falls back to "Device error" or to err::kCommand's text. Every error also sets its ESR bit.
void Session::pushError(int code, std::string_view detail) {
    std::string text;
    if (code > 0 && hooks_.deviceErrorText)
        text = hooks_.deviceErrorText(code);
    else
        text = std::string(StandardErrorText(code));
    if (text.empty())
        text = code > 0 ? "Device error" : std::string(StandardErrorText(err::kCommand));
    if (!detail.empty()) {
        text += "; ";
        text += detail;
    }
    errors_.push(code, std::move(text));
    status_.esr |= EsrBitForError(code);
}

void Session::clearStatus() {
    errors_.clear();
    status_.esr = 0;
    status_.operEvent = 0;
    opcArmed_ = false;
}

// The condition is refreshed before the pending check, so rising bits latch even while the
// operation still runs. The OPC bit is set at most once for each *OPC.
void Session::operationChanged() {
    if (hooks_.operationCondition)
        status_.setOperCondition(hooks_.operationCondition());
    if (operationPending())
        return;
    if (opcArmed_) {
        opcArmed_ = false;
        status_.esr |= esr::kOperationComplete;
    }
    if (waiting_)
        run();
}

void Session::run() {
    for (;;) {
        // On a resume, message_ is still set and the loop restarts at next_. The message's parse
        // error is queued only after the commands before it have run, keeping the queue in the
        // order of the text.
        if (message_) {
            while (next_ < message_->commands.size()) {
                if (!runCommand())
                    return;
            }
            if (message_->error != 0)
                pushError(message_->error, message_->errorDetail);
            finishMessage();
        }
        std::optional<ReadItem> item = reader_.next();
        if (!item)
            return;
        // A too-long message has no text to parse: the error is queued and the next item read.
        if (item->kind == ReadItem::Kind::TooLong) {
            pushError(err::kTooMuchData, "message over 1 MiB without LF dropped");
            continue;
        }
        // The header path and the response units belong to one message, so both restart with it.
        message_ = ParseProgramMessage(item->text);
        next_ = 0;
        path_.clear();
        units_.clear();
    }
}

bool Session::runCommand() {
    const Command &command = message_->commands[next_];
    // Refreshed before every command, so status queries inside a message see the current
    // condition.
    if (hooks_.operationCondition)
        status_.setOperCondition(hooks_.operationCondition());
    Resolution r = tree_.resolve(command.header, path_);
    if (r.entry == nullptr) {
        std::string name = command.header.common ? "*" : "";
        for (size_t i = 0; i < command.header.nodes.size(); ++i)
            name += (i ? ":" : "") + command.header.nodes[i].name;
        pushError(err::kUndefinedHeader, name + (command.header.query ? "?" : ""));
        // The rest of the message cannot be placed in the tree with confidence: drop it.
        next_ = message_->commands.size();
        // Cleared so the syntax error from later in the same message is not queued as well.
        message_->error = 0;
        return true;
    }
    // Call holds references to command and to r.suffixes, which live only during this handler
    // call.
    Call call(*this, command, r.suffixes);
    r.entry->handler(call);
    // next_ and path_ stay unchanged, so the same handler runs again on resume. Any reply or error
    // it queued before asking to wait stays queued.
    if (call.waits()) {
        waiting_ = true;
        return false;
    }
    waiting_ = false;
    path_ = std::move(r.path);
    ++next_;
    return true;
}

// bytes counts each unit plus one byte for its ';' or the final LF: units "1" and "ABC" count 2 +
// 4 = 6.
void Session::finishMessage() {
    if (!units_.empty()) {
        size_t bytes = units_.size();
        for (const std::string &u : units_)
            bytes += u.size();
        const size_t unread = output_.size() + (unsentElsewhere_ ? unsentElsewhere_() : 0);
        if (unread + bytes > outputLimit_) {
            // The client sends queries without reading the answers: drop these ones.
            pushError(err::kQueryInterrupted, "answers are not being read");
            units_.clear();
        }
    }
    if (!units_.empty()) {
        for (size_t i = 0; i < units_.size(); ++i) {
            if (i)
                output_.push_back(';');
            output_ += units_[i];
        }
        output_.push_back('\n');
        units_.clear();
    }
    // Ending the message lets run() read the next item.
    message_.reset();
}

// With expect(1, 2), zero parameters give -109 and three give -108.
bool Call::expect(size_t minCount, size_t maxCount) {
    const size_t n = command_.params.size();
    if (n < minCount) {
        error(err::kMissingParameter);
        return false;
    }
    if (n > maxCount) {
        error(err::kParameterNotAllowed);
        return false;
    }
    return true;
}

// params.at throws std::out_of_range when i is past the count, so handlers call expect first.
std::optional<double> Call::number(size_t i, const NumberSpec &allowed) {
    NumberValue v = ToNumber(command_.params.at(i), allowed);
    if (v.error != 0) {
        error(v.error);
        return std::nullopt;
    }
    return v.value;
}

std::optional<bool> Call::boolean(size_t i) {
    BoolValue v = ToBool(command_.params.at(i));
    if (v.error != 0) {
        error(v.error);
        return std::nullopt;
    }
    return v.value;
}

std::optional<int> Call::choice(size_t i, std::initializer_list<std::string_view> choices) {
    ChoiceValue v = ToChoice(command_.params.at(i), choices);
    if (v.error != 0) {
        error(v.error);
        return std::nullopt;
    }
    return v.index;
}

// The digit count is written as a single character, so n must have at most nine digits. n = 300
// gives "#3300" before the bytes.
void Call::replyBlock(const void *data, size_t n) {
    const std::string length = std::to_string(n);
    std::string unit;
    unit.reserve(2 + length.size() + n);
    unit.push_back('#');
    unit.push_back(static_cast<char>('0' + length.size()));
    unit += length;
    unit.append(static_cast<const char *>(data), n);
    reply(std::move(unit));
}

std::string FormatInt(long long v) {
    return std::to_string(v);
}

std::string FormatFloat(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// %.17g gives enough significant digits for any finite double to read back unchanged.
std::string FormatDouble(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

} // namespace kmrd::scpi
