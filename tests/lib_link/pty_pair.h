// A pseudo-terminal whose slave is linked as COMn in a fresh COM folder: the test plays
// the module on the master side.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kmrtest {

class PtyPair {
public:
    // Links the slave as COM(portIndex + 1) in a new temporary folder and points
    // KMR_COM_DIR there.
    explicit PtyPair(int portIndex = 0);
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string &slavePath() const { return slavePath_; }
    void send(const std::vector<uint8_t> &bytes);
    // The module side goes away (as when a USB adapter is pulled).
    void closeMaster();
    // Reads what arrives on the master within the time-out (stops once `want` bytes came).
    std::vector<uint8_t> receive(size_t want, std::chrono::milliseconds timeout);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string dir_;
};

// A module frame with the given word, status word first, then the payload words.
std::vector<uint8_t> makeFrame(const char *word, const std::vector<uint16_t> &words);
// A header announcing n words followed by exactly `bodyBytes` body bytes of a pattern.
std::vector<uint8_t> makeRawMessage(const char *word, int announcedWords, int bodyBytes);

} // namespace kmrtest
