/*
 * Keeps a word-to-handler table and answers each request line by splitting it into words. It looks
 * up the first word and hands the rest to that handler.
 */
#include "control/control_commands.h"

#include <exception>

namespace kmrsim {

std::vector<std::string> splitWords(const std::string &line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        // Carriage returns and line ends count as separators too, and runs of separators produce
        // no empty words.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string is left in an unspecified state, so it is cleared before reuse.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

void ControlCommands::add(const std::string &word, std::string usage, ControlHandler handler) {
    // A second add with the same word replaces the first.
    entries_[word] = Entry{std::move(usage), std::move(handler)};
}

std::string ControlCommands::usage() const {
    std::string text;
    // Usages come out in the map's word order, joined by commas.
    for (const auto &[word, entry] : entries_)
        text += (text.empty() ? "" : ", ") + entry.usage;
    return text;
}

std::string ControlCommands::handle(const std::string &line) const {
    std::vector<std::string> words = splitWords(line);
    if (words.empty())
        return "error empty request (" + usage() + ")";
    const auto it = entries_.find(words.front());
    if (it == entries_.end())
        return "error unknown command '" + words.front() + "' (" + usage() + ")";
    words.erase(words.begin());
    try {
        // Any exception derived from std::exception becomes the error reply with its message.
        return "ok " + it->second.handler(words);
    } catch (const std::exception &e) {
        return std::string("error ") + e.what();
    }
}

} // namespace kmrsim
