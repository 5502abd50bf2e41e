// Answers owed by a stopped job: the next job waits until as many as are owed have come
// (or their time is up), so none of them is met by its first command.
#include "protocol/owed_answer.h"
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

TEST(OwedAnswer, SettlingWaitsForEveryOwedAnswerWithinItsTime) {
    struct Case {
        const char *name;
        std::vector<int> owes; // what each stop or given-up request leaves owed
        std::vector<std::chrono::milliseconds> answersAt; // after the stop
        std::chrono::milliseconds owedFor;
        uint32_t storedAtReturn;
        std::chrono::milliseconds returnsAfter, returnsBefore;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"one owed: the first answer settles it",
         {1}, {100ms, 400ms}, 2000ms, 1, 80ms, 380ms},
        {"two owed (a repeated request): both are let in",
         {2}, {100ms, 400ms}, 2000ms, 2, 380ms, 1500ms},
        {"owed twice (the stopped send, then the earlier ones): both are let in",
         {1, 1}, {100ms, 400ms}, 2000ms, 2, 380ms, 1500ms},
        {"an answer that never comes is waited for no longer than its time",
         {2}, {100ms}, 600ms, 1, 550ms, 1500ms},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kmrtest::PtyPair pty{0};
        lumavo::CSerialLink link;
        link.PortIndex = 0;
        ASSERT_EQ(link.Open(), 1);
        lumavo::OwedAnswer owed;
        const Clock::time_point stop = Clock::now();
        const uint32_t before = link.StoredMessages();
        for (const int count : c.owes)
            owed.Owe(link, stop + c.owedFor, count);
        std::thread module([&] {
            for (const auto at : c.answersAt) {
                std::this_thread::sleep_until(stop + at);
                pty.send(kmrtest::makeFrame("SIGN", {0, 1, 7}));
            }
        });
        owed.Settle(link, 12200ms);
        const auto took = Clock::now() - stop;
        EXPECT_EQ(link.StoredMessages() - before, c.storedAtReturn);
        EXPECT_GE(took, c.returnsAfter);
        EXPECT_LT(took, c.returnsBefore);
        module.join();
        // Settled once: nothing is owed any more.
        const Clock::time_point again = Clock::now();
        owed.Settle(link, 12200ms);
        EXPECT_LT(Clock::now() - again, 50ms);
        link.Close();
    }
}

} // namespace
