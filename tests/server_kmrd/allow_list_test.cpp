/*
 * Parses allow entries into an address list and asks whether peer addresses pass it. With no
 * entries only loopback passes, in both address families and as a v4-mapped v6 peer. Any entry
 * replaces that default, an entry without a prefix matches one address, and v4 and v6 subnets can
 * be mixed. Entries that are not a subnet make Parse return no value and set a message.
 */
#include "net/allow_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kmrd::AllowList;

TEST(AllowList, JudgesPeersBySubnet) {
    struct Case {
        QStringList list;
        const char *peer;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {{}, "127.0.0.1", true},
        {{}, "127.3.2.1", true},
        {{}, "::1", true},
        {{}, "::ffff:127.0.0.1", true}, // v4 on a dual-stack socket
        {{}, "10.0.0.1", false},
        {{}, "::ffff:10.0.0.1", false},
        {{"10.0.0.0/8"}, "10.200.3.4", true},
        {{"10.0.0.0/8"}, "127.0.0.1", false}, // a list replaces the loopback default
        {{"192.168.1.7"}, "192.168.1.7", true},
        {{"192.168.1.7"}, "192.168.1.8", false},
        {{"192.168.1.0/24", "fd00::/8"}, "fd12::5", true},
        {{"0.0.0.0/0"}, "8.8.8.8", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.join(' ').toStdString() + " <- " + c.peer);
        QString error;
        auto list = AllowList::Parse(c.list, &error);
        // Every entry listed above is valid, so a failed parse stops the case and prints its
        // message.
        ASSERT_TRUE(list.has_value()) << error.toStdString();
        EXPECT_EQ(list->allows(QHostAddress(QString(c.peer))), c.allowed);
    }
}

TEST(AllowList, RefusesEntriesThatAreNoSubnet) {
    for (const char *bad : {"300.1.1.1/8", "10.0.0.0/33", "example.org", "", "10.0.0.0/x"}) {
        SCOPED_TRACE(bad);
        QString error;
        EXPECT_FALSE(AllowList::Parse({QString(bad)}, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
