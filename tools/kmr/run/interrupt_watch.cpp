/*
 * Turns SIGINT and SIGTERM into calls on one dedicated thread. The constructor blocks the signals
 * in the calling thread before it starts the watcher, so the watcher inherits the mask and waits
 * for them with sigwait instead of a handler. The first signal sets the flag and runs the stored
 * action. A second signal exits with 130. The destructor wakes the watcher with its own signal so
 * that join returns.
 */
#include "run/interrupt_watch.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace kmr {

namespace {

// The watcher's own wake-up at destruction; never sent from outside.
constexpr int kQuitSignal = SIGUSR2;

sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, kQuitSignal);
    return set;
}

} // namespace

InterruptWatch::InterruptWatch() {
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this] { run(); });
}

InterruptWatch::~InterruptWatch() {
    pthread_kill(thread_.native_handle(), kQuitSignal);
    thread_.join();
}

void InterruptWatch::onInterrupt(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    action_ = std::move(action);
}

void InterruptWatch::run() {
    const sigset_t set = WatchedSignals();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0)
            continue;
        if (sig == kQuitSignal)
            return;
        // exchange returns the previous value, so only a repeated signal takes this path; _exit
        // skips destructors and atexit handlers.
        if (interrupted_.exchange(true))
            _exit(130);
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The action is copied under the lock and run outside it, so it may call onInterrupt
            // itself without deadlocking on the non-recursive mutex.
            action = action_;
        }
        if (action)
            action();
    }
}

} // namespace kmr
