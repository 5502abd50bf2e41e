/*
 * Opens a pseudo-terminal whose master end the test drives, and publishes its slave end as COM<n>
 * in a fresh temporary directory named in KMR_COM_DIR. Code that looks for serial ports there
 * opens the slave, while the test writes to and reads from the master with send and receive.
 * makeFrame builds a whole frame: 0xAA, a four-letter word, a big-endian word count, big-endian
 * words and a 16-bit sum. makeRawMessage builds a header that announces any length, followed by a
 * patterned body and no sum.
 */
#include "pty_pair.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace kmrtest {

PtyPair::PtyPair(int portIndex) {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    slavePath_ = name;
    // The test's own slave descriptor stays open so the master never sees a hang-up.
    char dir[] = "/tmp/kmrpty.XXXXXX";
    if (mkdtemp(dir) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    dir_ = dir;
    // Port index 0 gives COM1.
    const std::string link = dir_ + "/COM" + std::to_string(portIndex + 1);
    if (symlink(slavePath_.c_str(), link.c_str()) != 0)
        throw std::runtime_error("symlink failed");
    // The last argument 1 overwrites any earlier value, so the latest pair's directory is the one
    // that is used.
    setenv("KMR_COM_DIR", dir_.c_str(), 1);
}

PtyPair::~PtyPair() {
    if (master_ >= 0)
        close(master_);
    if (slave_ >= 0)
        close(slave_);
    std::error_code ec;
    // The error_code form of remove_all keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(dir_, ec);
}

void PtyPair::closeMaster() {
    if (master_ >= 0)
        close(master_);
    // Setting the descriptor to -1 keeps the destructor from closing it a second time.
    master_ = -1;
}

void PtyPair::send(const std::vector<uint8_t> &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop keeps going from where the last
        // write stopped. A write interrupted by a signal is retried.
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("pty write failed");
        done += static_cast<size_t>(n);
    }
}

std::vector<uint8_t> PtyPair::receive(size_t want, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        // On a poll timeout or error, the loop goes back and recomputes the time left, and stops
        // once the deadline has passed.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        uint8_t buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        // A read error or end of file ends the wait early. The caller may get fewer bytes than it
        // asked for, or none.
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

namespace {

// The start byte and the four letters. Sized first and filled: GCC 12 at -O3 takes an
// insert into a one-byte vector for an out-of-bounds copy (-Warray-bounds).
std::vector<uint8_t> frameHead(const char *word) {
    std::vector<uint8_t> f(5);
    f[0] = 0xAA;
    std::memcpy(&f[1], word, 4);
    return f;
}

} // namespace

std::vector<uint8_t> makeFrame(const char *word, const std::vector<uint16_t> &words) {
    std::vector<uint8_t> f = frameHead(word);
    f.push_back(static_cast<uint8_t>(words.size() >> 8));
    f.push_back(static_cast<uint8_t>(words.size() & 0xFF));
    for (uint16_t w : words) {
        f.push_back(static_cast<uint8_t>(w >> 8));
        f.push_back(static_cast<uint8_t>(w & 0xFF));
    }
    // The sum covers every byte after the start byte and keeps only its low 16 bits. For example,
    // "SOFF" with one word gives an 11-byte frame.
    unsigned sum = 0;
    for (size_t i = 1; i < f.size(); ++i)
        sum += f[i];
    f.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
    f.push_back(static_cast<uint8_t>(sum & 0xFF));
    return f;
}

std::vector<uint8_t> makeRawMessage(const char *word, int announcedWords, int bodyBytes) {
    std::vector<uint8_t> f = frameHead(word);
    f.push_back(static_cast<uint8_t>(announcedWords >> 8));
    f.push_back(static_cast<uint8_t>(announcedWords & 0xFF));
    // The body length does not have to match the announced count. For example, "SIGN" with 10010
    // words announces 20020 bytes, whatever bodyBytes is.
    for (int i = 0; i < bodyBytes; ++i)
        f.push_back(static_cast<uint8_t>((i * 7 + 3) & 0xFF));
    return f;
}

} // namespace kmrtest
