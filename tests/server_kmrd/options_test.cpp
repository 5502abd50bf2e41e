/*
 * Parses the server's command line into options or a refusal. Accepted forms turn COM names of
 * either case into port numbers and collect repeated and comma-separated --allow entries in order.
 * Without those flags the options fall back to no laser, port 5025, loopback listening and an
 * empty allow list. A refusal carries no options, exit code 2 and a nonempty message.
 */
#include "kmrd_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kmrd::ParseKmrdOptions;

// Puts the program name first, as argv would, so the parser sees only the listed arguments after
// it.
QStringList Args(const std::vector<const char *> &args) {
    QStringList list{"kmrd"};
    for (const char *a : args)
        list << a;
    return list;
}

TEST(KmrdOptions, AcceptsTheDocumentedForms) {
    const kmrd::ParsedOptions p = ParseKmrdOptions(
        Args({"--module", "com6", "--laser", "COM7", "--port", "5026", "--listen", "0.0.0.0",
              "--allow", "10.0.0.0/8,192.168.1.0/24", "--allow", "127.0.0.1", "--name", "line-3"}));
    ASSERT_TRUE(p.options.has_value()) << p.message.toStdString();
    EXPECT_EQ(p.options->moduleCom, 6);
    EXPECT_EQ(p.options->laserCom, 7);
    EXPECT_EQ(p.options->port, 5026);
    EXPECT_EQ(p.options->listen, "0.0.0.0");
    EXPECT_EQ(p.options->allow, (QStringList{"10.0.0.0/8", "192.168.1.0/24", "127.0.0.1"}));
    EXPECT_EQ(p.options->name, "line-3");

    const kmrd::ParsedOptions d = ParseKmrdOptions(Args({"--module", "COM6", "--no-laser"}));
    ASSERT_TRUE(d.options.has_value());
    EXPECT_EQ(d.options->laserCom, 0);
    EXPECT_EQ(d.options->port, 5025);
    EXPECT_EQ(d.options->listen, "127.0.0.1");
    EXPECT_TRUE(d.options->allow.isEmpty());
}

TEST(KmrdOptions, RefusesWhatCannotWork) {
    // Refused lines: no module, COM0 and COM31, a module that is not a COM name, the laser on the
    // module's port, a laser together with --no-laser, port 65536, a port that is not a number, a
    // stray argument and an unknown flag.
    const std::vector<std::vector<const char *>> cases = {
        {},
        {"--laser", "COM7"},
        {"--module", "COM0"},
        {"--module", "COM31"},
        {"--module", "/dev/ttyUSB0"},
        {"--module", "COM6", "--laser", "COM6"},
        {"--module", "COM6", "--laser", "COM7", "--no-laser"},
        {"--module", "COM6", "--port", "65536"},
        {"--module", "COM6", "--port", "http"},
        {"--module", "COM6", "extra"},
        {"--module", "COM6", "--bogus"},
    };
    for (const auto &c : cases) {
        std::string name;
        for (const char *a : c)
            name += std::string(a) + " ";
        SCOPED_TRACE(name);
        const kmrd::ParsedOptions p = ParseKmrdOptions(Args(c));
        EXPECT_FALSE(p.options.has_value());
        EXPECT_EQ(p.exitCode, 2);
        EXPECT_FALSE(p.message.isEmpty());
    }
}

} // namespace
