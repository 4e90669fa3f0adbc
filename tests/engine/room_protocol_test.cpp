// The room service's message table: every message survives a round trip, and every way a packet
// can be wrong is refused rather than read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/net/RoomProtocol.h"

using namespace engine;
using namespace engine::roomproto;

namespace {

// One filled sample of every row of the table.
std::vector<std::pair<MsgType, Message>> Samples() {
    ObjectInfo o{1002, 1,    "NetCharacter/Character3", 1, 2, 3, 0, 0.7f,
                 0,    0.7f, {"SetPlayerColor", "Ask"}};
    return {
        {MsgType::Hello, Hello{"1.1", "Guest42"}},
        {MsgType::Welcome, Welcome{1234}},
        {MsgType::JoinRandom, JoinRandom{}},
        {MsgType::CreateRoom, CreateRoom{4, kFlagOpen | kFlagVisible}},
        {MsgType::RoomFailed, RoomFailed{Request::Create, 2}},
        {MsgType::Joined, Joined{7, true, 2, 1, 4, kFlagOpen, "RoomScene", {{1, "A"}, {2, "B"}}}},
        {MsgType::PlayerEntered, PlayerEntered{{3, "C"}}},
        {MsgType::PlayerLeft, PlayerLeft{3}},
        {MsgType::MasterChanged, MasterChanged{2}},
        {MsgType::LeaveRoom, LeaveRoom{}},
        {MsgType::RoomLeft, RoomLeft{}},
        {MsgType::SetRoomFlags, SetRoomFlags{0}},
        {MsgType::RoomFlags, RoomFlags{kFlagVisible}},
        {MsgType::LoadScene, LoadScene{"RoomScene"}},
        {MsgType::SceneChanged, SceneChanged{"RoomScene"}},
        {MsgType::CreateObject, CreateObject{o}},
        {MsgType::ObjectCreated, ObjectCreated{o}},
        {MsgType::Call,
         CallMsg{1001, 0, CallTarget::Master, "SyncResult", EncodeValues({std::int32_t{2}})}},
        {MsgType::CallRelay,
         CallMsg{1001, 3, CallTarget::All, "SetColor", EncodeValues({std::string("1,2,3")})}},
        {MsgType::Stream, StreamMsg{1001, 0, EncodeValues({NetFrameTable{{1, 0.25f}, {2, 0.5f}}})}},
        {MsgType::StreamRelay, StreamMsg{1001, 1, EncodeValues({true, 1.5f})}},
        {MsgType::Online, Online{99}},
        {MsgType::Redirect, Redirect{"127.0.0.1:8782"}},
    };
}

TEST(RoomProtocol, EveryMessageRoundTripsAndRefusesTruncationAndExtraBytes) {
    auto samples = Samples();
    ASSERT_EQ(samples.size(), kMessages.size());  // one sample per row
    for (auto& [type, msg] : samples) {
        SCOPED_TRACE(FindRow(static_cast<std::uint8_t>(type))->name);
        auto bytes = Encode(type, msg);
        ASSERT_GE(bytes.size(), kHeaderSize);
        auto back = Decode(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type, type);
        EXPECT_EQ(Encode(back->type, back->message), bytes);  // same fields, same bytes

        auto shorter = bytes;
        shorter.pop_back();
        if (shorter.size() >= kHeaderSize) {
            EXPECT_FALSE(Decode(shorter));
            // Even with a length field that agrees, the last field runs out.
            shorter[2] = static_cast<std::uint8_t>((shorter.size() - kHeaderSize) >> 8);
            shorter[3] = static_cast<std::uint8_t>(shorter.size() - kHeaderSize);
            EXPECT_FALSE(Decode(shorter));
        }
        auto longer = bytes;
        longer.push_back(0);
        EXPECT_FALSE(Decode(longer));  // length field no longer matches
        // Length field and size agree, but a byte too many for the message.
        longer[2] = static_cast<std::uint8_t>((longer.size() - kHeaderSize) >> 8);
        longer[3] = static_cast<std::uint8_t>(longer.size() - kHeaderSize);
        EXPECT_FALSE(Decode(longer));
        auto otherVersion = bytes;
        otherVersion[0] = kProtocolVersion + 1;
        EXPECT_FALSE(Decode(otherVersion));
    }
}

TEST(RoomProtocol, RefusesWhatNoFieldMayHold) {
    const std::vector<std::uint8_t> unknownType{kProtocolVersion, 200, 0, 0};
    EXPECT_FALSE(Decode(unknownType));
    EXPECT_FALSE(Decode(std::vector<std::uint8_t>{kProtocolVersion, 3}));  // shorter than a header

    // A player name longer than its bound.
    std::vector<std::uint8_t> longName{
        kProtocolVersion, static_cast<std::uint8_t>(MsgType::Hello), 0, 0, 3, '1', '.', '1', 40};
    longName.insert(longName.end(), 40, 'a');
    longName[3] = static_cast<std::uint8_t>(longName.size() - kHeaderSize);
    EXPECT_FALSE(Decode(longName));

    // A target that is neither All nor Master.
    auto call = Encode(MsgType::Call, CallMsg{1001, 0, CallTarget::All, "X", EncodeValues({})});
    call[kHeaderSize + 8] = 7;
    EXPECT_FALSE(Decode(call));
}

TEST(RoomProtocol, ValuesRoundTripAndRefuseNonFiniteAndRepeatedKeys) {
    NetArgs args{true, std::int32_t{-5}, 2.5f, std::string("色"),
                 NetFrameTable{{0, 0.1f}, {300, 0.2f}}};
    auto back = DecodeValues(EncodeValues(args));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, args);

    EXPECT_FALSE(DecodeValues(EncodeValues({std::numeric_limits<float>::quiet_NaN()})));
    EXPECT_FALSE(DecodeValues(EncodeValues({std::numeric_limits<float>::infinity()})));
    // A table with the same frame twice: count 2, key 1, key 1.
    std::vector<std::uint8_t> twice{1, 4, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(DecodeValues(twice));
    std::vector<std::uint8_t> unknownTag{1, 9};
    EXPECT_FALSE(DecodeValues(unknownTag));
    std::vector<std::uint8_t> tooMany{static_cast<std::uint8_t>(kMaxValues + 1)};
    EXPECT_FALSE(DecodeValues(tooMany));
    EXPECT_FALSE(DecodeValues(std::vector<std::uint8_t>{}));
}

// The relay only checks stream values; it must accept and refuse exactly what the decoder does.
TEST(RoomProtocol, ValueCheckAgreesWithTheDecoder) {
    auto table = [](std::vector<std::int32_t> keys, float dist = 0.5f) {
        std::vector<std::uint8_t> out{1, 4};  // one value, a table
        out.push_back(static_cast<std::uint8_t>(keys.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(keys.size()));
        for (std::int32_t k : keys) {
            const auto u = static_cast<std::uint32_t>(k);
            std::uint32_t d = 0;
            std::memcpy(&d, &dist, 4);
            for (std::uint32_t v : {u, d})
                for (int shift = 24; shift >= 0; shift -= 8)
                    out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
        return out;
    };
    auto cut = [](std::vector<std::uint8_t> v) {
        v.pop_back();
        return v;
    };
    const std::vector<std::vector<std::uint8_t>> cases = {
        EncodeValues({true, std::int32_t{7}, 1.5f, std::string("abc")}),
        EncodeValues({NetFrameTable{{-3, 0.1f}, {0, 0.2f}, {299, 0.3f}}}),
        table({}),
        table({1, 2, 3}),
        table({3, 1, 2}),              // out of order, no repeat
        table({5, 5}),                 // a repeat next to itself
        table({1, 9, 4, 9}),           // a repeat far apart, out of order
        table({1, 2}, std::nanf("")),  // a bad distance
        table({2, 1}, INFINITY),       // a bad distance out of order
        cut(table({1, 2, 3})),         // short
        [&] {
            auto v = table({1});
            v.push_back(0);  // a byte left over
            return v;
        }(),
        {1, 0, 2},  // a bool of 2
        {1, 9},     // an unknown tag
        {static_cast<std::uint8_t>(kMaxValues + 1)},
        {},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ValuesWellFormed(cases[i]), DecodeValues(cases[i]).has_value()) << "case " << i;
    EXPECT_TRUE(ValuesWellFormed(cases[4]));
    EXPECT_FALSE(ValuesWellFormed(cases[6]));
}

}  // namespace
