/*
 * Writes an output file so that it appears whole or not at all. Reserve() creates a hidden
 * temporary file beside the target, and commit() fills it, syncs it and renames it over the
 * target. The destructor closes and unlinks any temporary file that commit() did not rename away.
 * Moving an OutputFile hands the descriptor and temporary name to the new object, so only one
 * object ever cleans them up.
 */
#include "output/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kmr {

std::optional<OutputFile> OutputFile::Reserve(const std::string &path, std::string &error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot write " + path + ": it is a folder";
        return std::nullopt;
    }
    // The temporary name is hidden and distinct, in the target's folder so the rename stays
    // on one file system.
    const std::filesystem::path target(path);
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    // For "out/a.csv" this gives "out/.a.csv.kmr-XXXXXX", and for a bare "a.csv" it gives
    // "./.a.csv.kmr-XXXXXX". mkstemp replaces the X's in place, which is why temp must be a
    // writable buffer.
    std::string temp = (dir / ("." + target.filename().string() + ".kmr-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    ::fchmod(fd, 0644);
    return OutputFile(path, std::move(temp), fd);
}

OutputFile::OutputFile(OutputFile &&other) noexcept
    : path_(std::move(other.path_)), temp_(std::move(other.temp_)), fd_(other.fd_) {
    // Clearing both fields of the moved-from object stops its destructor from closing the
    // descriptor or unlinking the file that now belong to the new object.
    other.fd_ = -1;
    other.temp_.clear();
}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

bool OutputFile::commit(const std::string &content, std::string &error) {
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd_, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is treated as a failure rather than retried, so the loop cannot
        // spin forever.
        if (n <= 0) {
            error = "cannot write " + path_ + ": " + std::strerror(errno);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        // The descriptor counts as gone whether fsync or close failed, so the destructor does not
        // close it a second time. temp_ is kept, so the partial file is still unlinked.
        fd_ = -1;
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    fd_ = -1;
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    // After a successful rename the temporary name no longer exists, and clearing it stops the
    // destructor from unlinking anything.
    temp_.clear();
    return true;
}

} // namespace kmr
