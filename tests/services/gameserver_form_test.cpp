// Request decoding, strict numbers, name cutting and the request check.
#include <gtest/gtest.h>

#include "services/gameserver/Form.h"

namespace gameserver {
namespace {

TEST(FormTest, KeepsFieldOrderAndDecodes) {
    // The last value decodes to the separators themselves, so the body has to be split into pairs
    // before the escapes are decoded. A plus sign becomes a space, while %2B stays a plus.
    auto f = ParseForm("b=2&a=%E3%82%86+x&c=&d=%26%3D%2B");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->size(), 4u);
    EXPECT_EQ((*f)[0], (std::pair<std::string, std::string>{"b", "2"}));
    EXPECT_EQ((*f)[1].second, "ゆ x");
    EXPECT_EQ((*f)[2].second, "");
    EXPECT_EQ((*f)[3].second, "&=+");
}

TEST(FormTest, RefusesMalformedBodies) {
    // The cases are escapes cut short or not hexadecimal, a pair without an equals sign, an empty
    // name and an empty pair. An empty value is allowed, as in the test above.
    for (const char* body : {"a=%4", "a=%zz", "a", "a=1&b", "=1", "a=1&&b=2", "a=%"}) {
        EXPECT_FALSE(ParseForm(body)) << body;
    }
    // A wholly empty body is not malformed: it succeeds with no fields.
    auto empty = ParseForm("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(FormTest, ParseIntIsStrict) {
    struct Case {
        const char* text;
        std::int64_t lo, hi;
        std::optional<std::int64_t> want;
    };
    // Both bounds are inclusive: with 0 to 10, the text 10 passes and 11 gives no value. Blanks, a
    // plus sign, exponents, fractions and hex are refused, not read up to the first odd character.
    // The last number does not fit in 64 bits and must give no value instead of wrapping round.
    const Case cases[] = {
        {"0", 0, 10, 0},
        {"10", 0, 10, 10},
        {"11", 0, 10, std::nullopt},
        {"-1", 0, 10, std::nullopt},
        {"-5", -10, 10, -5},
        {"", 0, 10, std::nullopt},
        {" 1", 0, 10, std::nullopt},
        {"1 ", 0, 10, std::nullopt},
        {"+1", 0, 10, std::nullopt},
        {"1e3", 0, 10000, std::nullopt},
        {"1.0", 0, 10, std::nullopt},
        {"0x1", 0, 10, std::nullopt},
        {"2147483647", 1, 2147483647, 2147483647},
        {"2147483648", 1, 2147483647, std::nullopt},
        {"99999999999999999999", 0, INT64_MAX, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseInt(c.text, c.lo, c.hi), c.want) << "'" << c.text << "'";
    }
}

TEST(FormTest, TruncateCutsAtCharacterBoundaries) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string want;
    };
    // The limit counts characters, not bytes: 3 characters of the Japanese name keep 9 bytes, and
    // 2 characters of the emoji text keep 5. The lone pair E3 82 counts as two, which is within 5,
    // so it comes back unchanged.
    const Case cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 32, "abc"},
        {"", 5, ""},
        {"ゆうたろう", 3, "ゆうた"},   // 3-byte characters
        {"a😀b", 2, "a😀"},              // 4-byte character kept whole
        {"\xE3\x82", 5, "\xE3\x82"},   // a broken tail counts byte by byte
        {"\xFF\xFEz", 2, "\xFF\xFE"},  // invalid bytes are single characters
        {std::string(40, 'x'), 32, std::string(32, 'x')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TruncateUtf8(c.text, c.max), c.want) << c.text;
    }
}

TEST(FormTest, RequestCheckMatchesKnownDigests) {
    // Digests computed independently (Python hashlib) for the shipped check texts.
    EXPECT_EQ(
        RequestCheck("zF7q", {"123", "10500", "0f8fad5b-d9cb-469f-a165-70867728950e"}, "Kp3xW9mL"),
        "96f1022fc2a527d0aa003ae8d1a625c4");
    EXPECT_EQ(RequestCheck("zF7q", {}, "Kp3xW9mL"), "dca2614e51733f81e380471cdb15a56e");
    EXPECT_EQ(RequestCheck("zF7q", {"7", "ゆうた", "", "abc"}, "Kp3xW9mL"),
              "ee479ce9e4a0432c6fc156dabc6bf005");
}

TEST(FormTest, ViewsReadTheSameAsCopiesAndStayValidWhenReused) {
    // Many escaped fields fill the decoding room; every earlier view must still read right.
    std::string body;
    std::vector<std::string> want;
    for (int i = 0; i < 40; ++i) {
        // The separator stands only between pairs, giving k0=%E3%82%86+0&k1=%E3%82%86+1 and so on.
        body += (i ? "&k" : "k") + std::to_string(i) + "=%E3%82%86+" + std::to_string(i);
        want.push_back("ゆ " + std::to_string(i));
    }
    FormView view;
    // One view takes a long body, a short one and the long one again, so fields or decoded text
    // left from an earlier parse would show up as a difference from the fresh copies.
    for (const std::string& b : {body, std::string("b=2&a=%E3%82%86+x&c=&d=%26%3D%2B"), body}) {
        ASSERT_TRUE(ParseForm(b, &view)) << b;
        auto copies = ParseForm(b);
        ASSERT_TRUE(copies);
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(view.fields.size(), copies->size());
        for (std::size_t i = 0; i < copies->size(); ++i) {
            EXPECT_EQ(view.fields[i].first, (*copies)[i].first);
            EXPECT_EQ(view.fields[i].second, (*copies)[i].second);
        }
    }
    // The strings parsed in the loop end with it, so what is read here must live in the view's own
    // room. Each of these values had escapes to decode; the names, which had none, are not read.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(view.fields[i].second, want[i]);
    for (const char* bad : {"a=%4", "a", "=1", "a=1&&b=2"}) EXPECT_FALSE(ParseForm(bad, &view));
    // The view has just been through four refused bodies, and must still come out empty and
    // usable.
    EXPECT_TRUE(ParseForm("", &view));
    EXPECT_TRUE(view.fields.empty());
}

TEST(FormTest, CheckMatchesOnlyTheExactDigest) {
    const std::vector<std::string_view> values = {"123", "10500",
                                                  "0f8fad5b-d9cb-469f-a165-70867728950e"};
    EXPECT_TRUE(CheckMatches("zF7q", values, "Kp3xW9mL", "96f1022fc2a527d0aa003ae8d1a625c4"));
    // In turn: upper case, a changed last digit, one digit short, one digit too many, and nothing.
    // Case and length both count.
    for (const char* wrong :
         {"96F1022FC2A527D0AA003AE8D1A625C4", "96f1022fc2a527d0aa003ae8d1a625c5",
          "96f1022fc2a527d0aa003ae8d1a625c", "96f1022fc2a527d0aa003ae8d1a625c44", ""}) {
        EXPECT_FALSE(CheckMatches("zF7q", values, "Kp3xW9mL", wrong)) << wrong;
    }
    // The digest comes from RequestCheck here, so both functions must agree on an empty list of
    // values too.
    EXPECT_TRUE(CheckMatches("zF7q", {}, "Kp3xW9mL", RequestCheck("zF7q", {}, "Kp3xW9mL")));
}

TEST(FormTest, SameTextComparesWholeTexts) {
    EXPECT_TRUE(SameText("abc", "abc"));
    EXPECT_FALSE(SameText("abc", "abd"));
    // A matching beginning is not enough, since the lengths must agree as well.
    EXPECT_FALSE(SameText("abc", "ab"));
    EXPECT_TRUE(SameText("", ""));
}

}  // namespace
}  // namespace gameserver
