// Identifiers, times and float blobs as the store writes them.
#include "record_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace station::store;

TEST(RecordValues, UuidsAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = NewUuid();
        EXPECT_TRUE(LooksLikeUuid(id)) << id;
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
    for (const char *bad : {"", "1234", "0000000000000000000000000000000000000",
                            "g0000000-0000-4000-8000-000000000000"})
        EXPECT_FALSE(LooksLikeUuid(bad)) << bad;
}

TEST(RecordValues, TimesNormaliseOrAreRefused) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"2026-12-13", "2026-12-13T00:00:00.000Z"},
        {"2026-12-13T04:05", "2026-12-13T04:05:00.000Z"},
        {"2026-12-13T04:05:06", "2026-12-13T04:05:06.000Z"},
        {"2026-12-13T04:05:06Z", "2026-12-13T04:05:06.000Z"},
        {"2026-12-13T04:05:06.789Z", "2026-12-13T04:05:06.789Z"},
        {"2026-13-01", ""},
        {"2026-12-13T25:00", ""},
        {"yesterday", ""},
        {"2026-12-13 junk", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormaliseUtc(c.in), c.out) << c.in;
    const std::string now = UtcNow();
    EXPECT_EQ(NormaliseUtc(now), now);
}

TEST(RecordValues, FloatBlobsAreLittleEndianAndExact) {
    const std::vector<float> v = {1.0f, -0.0f, 1550123.5f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::denorm_min()};
    const std::string bytes = FloatsToBytes(v);
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x80\x3f", 4));
    const auto back = BytesToFloats(bytes);
    ASSERT_EQ(back.size(), v.size());
    EXPECT_EQ(back[2], 1550123.5f);
    EXPECT_TRUE(std::signbit(back[1]));
    EXPECT_TRUE(std::isnan(back[3]));
    EXPECT_EQ(back[4], v[4]);
    EXPECT_TRUE(BytesToFloats("abc").empty());
}

} // namespace
