// Reply texts: the short way for flat objects of numbers writes exactly what the general writer
// does, and everything else still goes through the general writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "services/gameserver/JsonText.h"

namespace gameserver {
namespace {

using nlohmann::json;

std::string General(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

TEST(JsonTextTest, WritesWhatTheGeneralWriterWrites) {
    const json cases[] = {
        json::object(),
        {{"errcd", 0}},
        {{"userrank", 12}, {"errcd", 0}},
        {{"errcd", 0}, {"score", -29000}, {"retcode", 1}},
        {{"big", std::numeric_limits<std::int64_t>::max()},
         {"small", std::numeric_limits<std::int64_t>::min()},
         {"huge", std::numeric_limits<std::uint64_t>::max()}},
        {{"errcd", 0}, {"userid", "77"}},
        {{"errcd", 0}, {"lbname", "ゆうた \"x\" \\ \n"}},
        {{"errcd", 0}, {"lbname", std::string("bad \xff\xfe utf-8")}},
        {{"errcd", 0}, {"list_userid", {1, 2, 3}}, {"list_username", {"a", "b"}}},
        {{"errcd", 0}, {"ratio", 0.5}, {"ok", true}, {"none", nullptr}},
        {{"quo\"te", 1}},
        {{"ctl\x01", 1}},
        {{"\xe3\x82\x86", 1}},
        json::array({1, 2}),
        json(7),
    };
    for (const auto& c : cases) EXPECT_EQ(JsonText(c), General(c)) << General(c);
}

}  // namespace
}  // namespace gameserver
