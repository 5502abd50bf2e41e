// Outcome of writing a results file: a failure carries the reason for the operator, who
// reads it in the language in force when it is shown.
#pragma once

#include "ui/message_texts.h"

#include <string>
#include <vector>

namespace kmrdemo {

struct SaveStatus {
    bool ok = true;
    std::string message; // English; empty when ok
    Message reason = Message::WorkbookNotSaved;
    std::vector<std::string> values; // what the reason's text carries

    static SaveStatus failure(Message why, std::vector<std::string> values) {
        SaveStatus s{false, messageText(why, 1, values), why, std::move(values)};
        return s;
    }
    std::string text(int languageMode) const { return messageText(reason, languageMode, values); }
};

} // namespace kmrdemo
