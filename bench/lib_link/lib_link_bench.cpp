// lib_link_bench: the two figures of the serial link.
//  1. Round trip: SendCommand("SOFF") against kmrsim until its reply is stored, over 200
//     exchanges (median, 90th percentile, minimum).
//  2. Reader throughput: one 20,027-byte frame written unpaced into a pty, from the first
//     byte written to the message stored, median over 30 frames, in MB/s.
//  3. Cutting alone: the frame assembler fed 20,027-byte frames in 4096-byte reads, in
//     memory, median over 30 runs of 200 frames, in MB/s.
#include "link/frame_assembler.h"
#include "link/serial_link.h"
#include "protocol/frame.h"
#include "protocol/send.h"
#include "sim_process.h"
#include "slots/dialogs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every handler ignores its input, since neither the SOFF reply nor the raw frames below need one.
struct NoHandlers final : lumavo::ReplyHandlers {
    int OnSampleBlock(int, const uint8_t *, int) override { return 0; }
    int OnCalibrationPage(const uint8_t *, int) override { return 0; }
    void OnIdentity(const uint8_t *, int) override {}
    void StoreLogCount(int) override {}
    int OnLogBlock(const uint8_t *, int) override { return 0; }
};

// Truncates the rank: 200 values at p = 0.9 give index 179, and p = 0 gives the minimum; v must
// not be empty.
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

int RoundTrip() {
    kmrtest::SimProcess sim({"--no-laser"});
    lumavo::CSerialLink link;
    // Index 5 is the port opened as COM6 of the simulator, as the error text says.
    link.PortIndex = 5;
    if (link.Open() != 1) {
        std::fprintf(stderr, "cannot open COM6 of kmrsim\n");
        return 1;
    }
    lumavo::JobState job;
    lumavo::ScanSettings settings;
    NoHandlers handlers;
    std::mutex parseMutex;
    lumavo::LibrarySettings library;
    lumavo::HostReporter reporter{library};
    // The slot is built from the job, link, settings, handlers, mutex and reporter declared above,
    // in the same scope.
    lumavo::ProtocolSlot slot{0, job, link, settings, handlers, parseMutex, reporter};
    const auto soff = lumavo::BuildSimpleCommand("SOFF");
    std::vector<double> ms;
    // 220 exchanges with the first 20 dropped leave the 200 timed ones.
    for (int i = 0; i < 220; ++i) {
        const auto start = Clock::now();
        const int r = lumavo::SendCommand(slot, soff.data(), soff.length, 1);
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (r != 1) {
            std::fprintf(stderr, "exchange %d gave %d\n", i, r);
            return 1;
        }
        if (i >= 20) // the first ones warm up the simulator
            ms.push_back(took);
    }
    std::printf("round trip SOFF via kmrsim (200 exchanges): median %.3f ms, p90 %.3f ms, "
                "min %.3f ms  (goal < 2 ms)\n",
                Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 0.0));
    return 0;
}

// Opens a pty and puts a COM1 symlink to it in a temporary directory named by KMR_COM_DIR, so the
// link with PortIndex 0 opens the pty and the test writes the other end.
int Throughput() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return 1;
    char dir[] = "/tmp/kmrbench.XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    const std::string com = std::string(dir) + "/COM1";
    if (symlink(name, com.c_str()) != 0)
        return 1;
    setenv("KMR_COM_DIR", dir, 1);
    lumavo::CSerialLink link;
    link.PortIndex = 0;
    link.CallbackEnabled = 0;
    if (link.Open() != 1)
        return 1;

    // A 7-byte header plus 20,020 payload bytes gives the 20,027-byte frame.
    std::vector<uint8_t> frame{0xAA, 'S', 'I', 'G', 'N', 0x27, 0x19};
    for (int i = 0; i < 20020; ++i)
        frame.push_back(static_cast<uint8_t>(i * 13));
    std::vector<double> mbps;
    for (int round = 0; round < 30; ++round) {
        // Cleared before each frame, so the wait only sees the frame of this round.
        link.MessageReady = 0;
        const auto start = Clock::now();
        // write can take less than asked, so the writer loops until the whole frame is out and
        // stops on an error or zero.
        std::thread writer([&] {
            size_t done = 0;
            while (done < frame.size()) {
                const ssize_t n = write(master, frame.data() + done, frame.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
        });
        // Waits up to 5 s; the predicate never asks to stop early.
        const bool ok = link.WaitForMessage(
            Clock::now() + std::chrono::seconds(5), [] { return false; }, std::chrono::seconds(5));
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        writer.join();
        // The stored message must be the whole 20,027 bytes with status 1, or the benchmark fails.
        if (!ok || link.MessageLength.load() != 20027 || link.MessageStatus.load() != 1) {
            std::fprintf(stderr, "frame %d not stored whole\n", round);
            return 1;
        }
        // For example 20,027 bytes stored in 2 ms give 10.0 MB/s.
        mbps.push_back(static_cast<double>(frame.size()) / s / 1e6);
    }
    std::printf("reader throughput, 20,027-byte frame on a pty, unpaced (30 frames): "
                "median %.1f MB/s, min %.1f MB/s  (the wire at 921600 baud: 0.092 MB/s)\n",
                Percentile(mbps, 0.5), Percentile(mbps, 0.0));
    // Closes the link, both pty ends and the temporary directory; an error while removing it is
    // ignored.
    link.Close();
    close(master);
    close(slave);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}

int Cutting() {
    std::vector<uint8_t> stream;
    constexpr int kFrames = 200;
    for (int f = 0; f < kFrames; ++f) {
        // Payload bytes are offset by f, so each of the 200 frames differs.
        const uint8_t header[] = {0xAA, 'S', 'I', 'G', 'N', 0x27, 0x19};
        stream.insert(stream.end(), header, header + 7);
        for (int i = 0; i < 20020; ++i)
            stream.push_back(static_cast<uint8_t>(i * 13 + f));
    }
    std::vector<double> mbps;
    for (int round = 0; round < 30; ++round) {
        lumavo::FrameAssembler assembler;
        int taken = 0;
        const auto start = Clock::now();
        // 200 × 20,027 = 4,005,400 bytes go in 978 reads, the last shorter, so frames cross read
        // boundaries and Next is drained after every feed.
        for (size_t at = 0; at < stream.size(); at += lumavo::kBodyChunkBytes) {
            const size_t n = std::min<size_t>(lumavo::kBodyChunkBytes, stream.size() - at);
            assembler.Feed(stream.data() + at, n);
            while (const auto m = assembler.Next())
                taken += m->length == lumavo::kMaxMessageBytes ? 1 : 0;
        }
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (taken != kFrames) {
            std::fprintf(stderr, "the assembler took %d of %d frames\n", taken, kFrames);
            return 1;
        }
        mbps.push_back(static_cast<double>(stream.size()) / s / 1e6);
    }
    std::printf("frame assembler alone, 20,027-byte frames in 4096-byte reads (30 x 200 frames): "
                "median %.0f MB/s, min %.0f MB/s\n",
                Percentile(mbps, 0.5), Percentile(mbps, 0.0));
    return 0;
}

} // namespace

int main() {
    const int a = RoundTrip();
    const int b = Throughput();
    const int c = Cutting();
    // All three parts run even after one fails; any failure makes the exit code 1.
    return a != 0 || b != 0 || c != 0 ? 1 : 0;
}
