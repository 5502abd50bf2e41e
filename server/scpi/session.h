// One client's SCPI state without any socket: the message reader, the error queue, the
// status registers, and the command being run. Bytes go in with feed(); run() carries out
// whole messages until the input is used up or a command waits for the pending operation
// (*WAI, *OPC?); responses collect in output(). The server resumes it when the operation ends.
#pragma once

#include "command_tree.h"
#include "error_queue.h"
#include "message_reader.h"
#include "parameter_values.h"
#include "response_format.h"
#include "status_registers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kmrd::scpi {

struct SessionHooks {
    std::function<bool()> operationPending;          // a measurement is running
    std::function<uint16_t()> operationCondition;    // the instrument's operation condition
    std::function<std::string(int)> deviceErrorText; // texts of positive codes
};

class Session {
public:
    Session(const CommandTree &tree, SessionHooks hooks);

    void setHooks(SessionHooks hooks) { hooks_ = std::move(hooks); }
    // Who this client is, for logs ("127.0.0.1:40112").
    void setLabel(std::string label) { label_ = std::move(label); }
    const std::string &label() const { return label_; }
    void feed(const char *data, size_t n) { reader_.feed(data, n); }
    void run();
    // A command waits for the pending operation to end; no further input is taken.
    bool waiting() const { return waiting_; }
    // The instrument's operation ended (or its condition changed): latch events, set OPC
    // where *OPC asked for it, and go on with a waiting message.
    void operationChanged();

    std::string &output() { return output_; }
    // Answers are dropped with -410 while more than `limit` bytes of them wait unread:
    // output() plus what `unsentElsewhere` reports (the socket's own buffer).
    void setOutputLimit(size_t limit, std::function<size_t()> unsentElsewhere = {}) {
        outputLimit_ = limit;
        unsentElsewhere_ = std::move(unsentElsewhere);
    }
    size_t bufferedInput() const { return reader_.buffered(); }

    void pushError(int code, std::string_view detail = {});
    ErrorQueue &errors() { return errors_; }
    StatusRegisters &status() { return status_; }
    // *OPC: set the OPC event bit once no operation is pending.
    void armOperationComplete() { opcArmed_ = true; }
    void clearStatus(); // *CLS
    bool operationPending() const { return hooks_.operationPending && hooks_.operationPending(); }
    bool responsePending() const { return !units_.empty(); }
    ResponseFormat &format() { return format_; }

private:
    friend class Call;
    bool runCommand(); // false when the command waits
    void finishMessage();

    const CommandTree &tree_;
    SessionHooks hooks_;
    MessageReader reader_;
    ErrorQueue errors_;
    StatusRegisters status_;
    std::string output_;

    std::optional<ProgramMessage> message_; // the message being run
    size_t next_ = 0;                       // its next command
    std::vector<HeaderNode> path_;
    std::vector<std::string> units_; // response message units of this message
    bool waiting_ = false;
    bool opcArmed_ = false;
    ResponseFormat format_;
    std::string label_;
    size_t outputLimit_ = static_cast<size_t>(-1);
    std::function<size_t()> unsentElsewhere_;
};

// What a handler sees: its command, typed parameter access that queues the standard error
// itself, and the ways to answer.
class Call {
public:
    Call(Session &session, const Command &command, const std::vector<int> &suffixes)
        : session_(session), command_(command), suffixes_(suffixes) {}

    const Command &command() const { return command_; }
    const std::vector<Parameter> &params() const { return command_.params; }
    int suffix(size_t node) const { return node < suffixes_.size() ? suffixes_[node] : 1; }
    Session &session() { return session_; }

    // Checks the parameter count; queues -109 or -108 and answers false when it is wrong.
    bool expect(size_t minCount, size_t maxCount);
    std::optional<double> number(size_t i, const NumberSpec &allowed);
    std::optional<bool> boolean(size_t i);
    std::optional<int> choice(size_t i, std::initializer_list<std::string_view> choices);

    void reply(std::string unit) { session_.units_.push_back(std::move(unit)); }
    // An IEEE 488.2 definite-length block: '#', digit count, length, bytes.
    void replyBlock(const void *data, size_t n);
    void error(int code, std::string_view detail = {}) { session_.pushError(code, detail); }
    // Run this command again once no operation is pending.
    void waitForOperation() { waiting_ = true; }
    bool waits() const { return waiting_; }

private:
    Session &session_;
    const Command &command_;
    const std::vector<int> &suffixes_;
    bool waiting_ = false;
};

// *CLS, *ESE, *ESR?, *SRE, *STB?, *OPC, *OPC?, *WAI, SYSTem:ERRor, SYSTem:VERSion?, STATus,
// FORMat (each client chooses its own).
void AddCommonCommands(CommandTree &tree);

// Number texts for responses: whole numbers plain, others with enough digits to read back
// the same float (or double).
std::string FormatInt(long long v);
std::string FormatFloat(float v);
std::string FormatDouble(double v);

} // namespace kmrd::scpi
