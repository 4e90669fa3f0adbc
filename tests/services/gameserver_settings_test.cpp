// The server's settings file and its listen address.
#include <gtest/gtest.h>

#include <fstream>

#include "GameServerHarness.h"
#include "engine/net/Address.h"
#include "services/gameserver/Settings.h"

namespace gameserver {
namespace {

TEST(ServerSettingsTest, ListenAddressIsHostColonPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    // The port follows the last colon, which is why "::1:9000" gives host "::1". Port 0 is
    // accepted, 65535 is the highest a port can be, and both an empty host and trailing characters
    // after the number are refused.
    const Case cases[] = {
        {"127.0.0.1:8780", true, "127.0.0.1", 8780},
        {"127.0.0.1:0", true, "127.0.0.1", 0},
        {"::1:9000", true, "::1", 9000},
        {"127.0.0.1", false, "", 0},
        {":8780", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        // No case expects -7, so an accepted address must really have written the port.
        int port = -7;
        EXPECT_EQ(engine::ParseHostPort(c.text, &host, &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

class ServerSettingsFileTest : public ::testing::Test {
  protected:
    std::optional<ServerSettings> Load(const std::string& text, std::string* error = nullptr) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the settings are read. Each call replaces the previous file.
        std::ofstream(dir_ / "s.json") << text;
        return LoadServerSettings(dir_ / "s.json", error);
    }
    testing_support::TempDir tmp_{"settings"};
    std::filesystem::path dir_ = tmp_.dir();
};

TEST_F(ServerSettingsFileTest, FoldersAreRelativeToTheFile) {
    auto s = Load(R"({"requestCheckHead":"h","requestCheckTail":"t","adorderDir":"ad",)"
                  R"("dataDir":"data","listen":"127.0.0.1:9001","threads":3})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->adorderDir, dir_ / "ad");
    EXPECT_EQ(s->dataDir, dir_ / "data");
    EXPECT_EQ(s->listenPort, 9001);
    EXPECT_EQ(s->threads, 3);
    // An absolute folder is kept as it is, not joined to the file's folder. This file also leaves
    // out "listen", which shows the default host.
    auto absolute = Load(R"({"requestCheckHead":"h","requestCheckTail":"t","dataDir":"/srv/z"})");
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->dataDir, "/srv/z");
    EXPECT_EQ(absolute->listenHost, "127.0.0.1") << "loopback unless told otherwise";
}

TEST_F(ServerSettingsFileTest, RefusesIncompleteOrBrokenFiles) {
    // The entries cover a missing and an empty check string, an address without a port, a thread
    // count of zero and one of the wrong type, a root that is not an object, and text that does
    // not parse.
    const char* bad[] = {
        R"({"requestCheckHead":"h"})",
        R"({"requestCheckHead":"","requestCheckTail":"t"})",
        R"({"requestCheckHead":"h","requestCheckTail":"t","listen":"nowhere"})",
        R"({"requestCheckHead":"h","requestCheckTail":"t","threads":0})",
        R"({"requestCheckHead":"h","requestCheckTail":"t","threads":"many"})",
        R"([1,2])",
        "not json",
    };
    for (const char* text : bad) {
        // Declared inside the loop so that a message from one file cannot satisfy the check for
        // the next.
        std::string error;
        EXPECT_FALSE(Load(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    EXPECT_FALSE(LoadServerSettings(dir_ / "missing.json", &error));
}

}  // namespace
}  // namespace gameserver
