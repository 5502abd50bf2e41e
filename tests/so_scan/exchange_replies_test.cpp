// The library's own exchanges take only the answer to what they asked: error and foreign
// replies to "CKIN", "SNFV", "DLOG" and "CTAB" fail instead of leaving an old value in
// place, and frames nobody asked for change nothing.
#include "scan_session.h"

#include <cstring>

namespace scantest {
namespace {

std::string ModelNameOf(int handle) {
    unsigned char info[150] = {};
    if (Lumavo_Get_Info(handle, info) != 1)
        return "(no info)";
    return std::string(reinterpret_cast<char *>(info + 72));
}

struct ReplyFaultCase {
    const char *name;
    std::vector<std::string> args;
};

// A good module first (laser input seen, identity read), then one whose "CKIN" and "SNFV"
// replies are not answers: nothing of the first may be reported as this one's.
TEST_F(ScanSession, BadIdentityAndLaserRepliesFailInsteadOfGivingOldValues) {
    const ReplyFaultCase cases[] = {
        {"status 3", {"--fault", "status=3"}},
        {"bad checksum", {"--fault", "bad-checksum"}},
        {"another command's word", {"--fault", "reply-word=SSON"}},
    };
    for (const ReplyFaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        int handle = Connect({"--model", "0"});
        ASSERT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(handle), 1);
        ASSERT_EQ(ModelNameOf(handle), "KMR-100");
        Lumavo_Release_All();

        std::vector<std::string> args = {"--model", "1",          "--fault-on",
                                         "CKIN",    "--fault-on", "SNFV"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        handle = Connect(args);
        EXPECT_EQ(KVR_Lumavo::Lumavo_Is_TLS_On(handle), -4);
        unsigned char info[150] = {};
        EXPECT_EQ(Lumavo_Get_Info(handle, info), -4);
        EXPECT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0), -4);
        EXPECT_EQ(Lumavo_Is_Scan_Done(handle), 0) << "no job was started";
        Lumavo_Release_All();
    }
}

TEST_F(ScanSession, PowerMeterAndLoggingFailOnRepliesWithoutValues) {
    const ReplyFaultCase cases[] = {
        {"no values", {"--log-fault", "empty"}},
        {"a CKIN frame instead", {"--fault", "reply-word=CKIN", "--fault-on", "DLOG"}},
    };
    for (const ReplyFaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--model", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const int handle = Connect(args, 1);
        float power = 99.0f;
        EXPECT_EQ(Lumavo_Read_PowerMeter(handle, 0, &power), -4);
        EXPECT_EQ(KVR_Lumavo::Lumavo_Start_Logging_Data(handle, 50, 5, 0, 0), -4);
        EXPECT_EQ(Lumavo_Is_Scan_Done(handle), -11) << "the job has ended";
        const std::vector<Box> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, "Failed to Read Power Meter.");
        EXPECT_EQ(boxes[1].text, "Failed to start Logging Data.");
        Lumavo_Release_All();
    }
}

TEST_F(ScanSession, PowerMeterNeverRepeatsAnEarlierReading) {
    // A reading first, then the module answers with another command's frame.
    int handle = Connect({"--model", "0"});
    float power = 99.0f;
    ASSERT_EQ(Lumavo_Read_PowerMeter(handle, 0, &power), 1);
    Lumavo_Release_All();
    const float earlier = power;
    handle = Connect({"--model", "0", "--fault", "reply-word=CKIN", "--fault-on", "DLOG"});
    power = 99.0f;
    EXPECT_EQ(Lumavo_Read_PowerMeter(handle, 0, &power), -4);
    EXPECT_NE(power, earlier);
    EXPECT_EQ(power, 0.0f);
}

struct ReconnectCase {
    const char *name;
    const char *pages; // the page each CTAB request of a reconnection is answered with
};

// The first connection gets the whole table; connecting again, the module answers wrongly.
TEST_F(ScanSession, AReconnectionWithoutAWholeTableOfItsOwnFails) {
    const ReconnectCase cases[] = {
        {"last page labelled 8", "page-order=0,1,2,3,4,5,6,8"},
        {"page 0 every time", "page-order=0,0,0,0,0,0,0,0"},
        {"page 7 first", "page-order=7,1,2,3,4,5,6,0"},
    };
    for (const ReconnectCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int handle = Connect({"--model", "0", "--fault", c.pages, "--page-order-from", "9"});
        EXPECT_EQ(Lumavo_Initialize_Connection(handle), -4);
        EXPECT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0), -5);
        Lumavo_Release_All();
    }
}

// After a logging exchange the link keeps listening for logged values; whatever else
// arrives was not asked for.
TEST_F(ScanSession, FramesNobodyAskedForChangeNothing) {
    const ReplyFaultCase cases[] = {
        {"another model's eight pages", {"--log-fault", "foreign-pages"}},
        {"a page 7 failing its CRC", {"--log-fault", "bad-page7"}},
    };
    for (const ReplyFaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--model", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const int handle = Connect(args);
        ASSERT_EQ(KVR_Lumavo::Lumavo_Start_Logging_Data(handle, 50, 5, 0, 0), 1);
        // The pages take a few milliseconds to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(ModelNameOf(handle), "KMR-100");
        ASSERT_EQ(Lumavo_Start_Scan(handle, 1520, 1570, 100, 1, 1001, 0, 0), 1);
        EXPECT_EQ(WaitForScan(handle), 1);
        Lumavo_Release_All();
    }
}

} // namespace
} // namespace scantest
