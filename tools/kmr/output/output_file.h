// An output file that appears whole or not at all: a temporary file beside the target is
// made when the command starts (so an unwritable path is refused before any sweep), filled
// at the end and renamed over the target. Dropped without commit() (failure, Ctrl-C), it
// is removed and the target is left as it was.
#pragma once

#include <optional>
#include <string>

namespace kmr {

class OutputFile {
public:
    // nullopt with a one-line reason when nothing can be created beside path.
    static std::optional<OutputFile> Reserve(const std::string &path, std::string &error);
    ~OutputFile();
    OutputFile(OutputFile &&other) noexcept;
    OutputFile &operator=(OutputFile &&) = delete;
    OutputFile(const OutputFile &) = delete;

    const std::string &path() const { return path_; }
    // Writes content, flushes it to disk and renames it over the target.
    bool commit(const std::string &content, std::string &error);

private:
    OutputFile(std::string path, std::string temp, int fd)
        : path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}
    std::string path_, temp_;
    int fd_ = -1;
};

} // namespace kmr
