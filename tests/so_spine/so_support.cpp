/*
 * Records the library's message boxes under a mutex, so calls from any thread are serialised.
 * Process facts are read from /proc: reader threads by name, and descriptors whose link leads to a
 * device. Tests clear the boxes, act, then read a copy, and the wait polls the reader count until
 * joined threads are gone.
 */
#include "so_support.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace sotest {

namespace {
std::mutex g_mutex;
std::vector<std::string> g_boxes;
} // namespace

void RecordBox(const char *title, const char *text, int /*icon*/) {
    std::lock_guard lock(g_mutex);
    // Title and text are joined with "|", so each box compares as a single string.
    g_boxes.push_back(std::string(title) + "|" + text);
}

std::vector<std::string> Boxes() {
    std::lock_guard lock(g_mutex);
    // Returns a copy, so callers can inspect it while further boxes arrive.
    return g_boxes;
}

void ClearBoxes() {
    std::lock_guard lock(g_mutex);
    g_boxes.clear();
}

int ReaderCount() {
    int n = 0;
    // Each entry under /proc/self/task is a thread, and its comm file holds the thread's name.
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "lumavo-reader")
            ++n;
    }
    return n;
}

int DescriptorsOn(const std::string &path) {
    std::error_code ec;
    // Resolving a symlinked COM name first lets it match the descriptor links, which point at the
    // real device. -1 means the path did not resolve.
    const auto target = std::filesystem::canonical(path, ec);
    if (ec)
        return -1;
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec2;
        const auto where = std::filesystem::read_symlink(e.path(), ec2);
        if (!ec2 && where == target)
            ++n;
    }
    return n;
}

bool WaitReadersAtMost(int count, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReaderCount() > count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace sotest
