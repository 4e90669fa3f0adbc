// The advert rotation and the consent questions as tables: which network shows and where the
// rotation goes on, and what the TCF values of a choice answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>

#include "engine/MemoryPrefs.h"
#include "game/ads/AdRotation.h"
#include "game/ads/TcfConsent.h"

namespace {

struct RotationCase {
    std::vector<int> list;
    // Where in list to start. It may be larger than the list, as it is taken round by the list's
    // length.
    int counter;
    std::vector<int> loaded;  // networks with an advert
    int shown;                // 0: none
    int stored;               // the counter kept for the next request
};

class Rotation : public ::testing::TestWithParam<RotationCase> {};

// Gives the rotation one fake show function per network and checks the return value, the network
// shown and the counter left behind.
TEST_P(Rotation, ShowsTheFirstLoadedNetworkFromTheCounterOn) {
    const RotationCase c = GetParam();
    int shown = 0;
    std::vector<int> tried;
    AdShowFunctions f;
    for (int id : {6, 7, 9})
        f[id] = [&, id] {
            tried.push_back(id);
            // Returning false means "no advert here" and sends the rotation on to the next entry.
            if (std::find(c.loaded.begin(), c.loaded.end(), id) == c.loaded.end()) return false;
            shown = id;
            return true;
        };
    f.erase(9);  // as for banners; the cases that list 9 expect it skipped
    // Puts 9 back just for a row that expects it to show. In the other rows that list 9 there is
    // no function for it, and the rotation has to step over the entry.
    if (std::find(c.list.begin(), c.list.end(), 9) != c.list.end() && c.shown == 9)
        f[9] = [&] {
            shown = 9;
            return true;
        };
    int counter = c.counter;
    // The call changes counter and sets shown, so it has to come before the two checks below.
    EXPECT_EQ(CallSelectedAdNetworkFunction(counter, c.list, f), c.shown != 0);
    EXPECT_EQ(shown, c.shown);
    // The function leaves counter at the entry that showed, and one more is where the next request
    // starts. Starting at 0 in 6, 7, 9 with just 7 loaded, it stops at 1 and 2 is stored.
    EXPECT_EQ(counter + 1, c.stored);
}

// Wrapping, traced: counter 3 in a list of two starts at entry 1, which is 7 and empty; 4 wraps to
// entry 0, which is 6 and loaded, so 5 is stored. With nothing loaded the counter still moves on
// by the length of the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rotation,
    ::testing::Values(RotationCase{{6, 7, 9}, 0, {7}, 7, 2},  // 6 empty: 7, then 9 is next
                      RotationCase{{9, 6}, 0, {6}, 6, 2},     // 9 has no banner: skipped
                      RotationCase{{}, 0, {6, 7}, 0, 1},      // an empty order shows nothing
                      RotationCase{{6, 7}, 1, {6, 7}, 7, 2},  // round robin
                      RotationCase{{6, 7}, 3, {6}, 6, 5},     // wraps around from the end
                      RotationCase{{6, 7}, 0, {}, 0, 3},      // each entry tried once
                      RotationCase{{6, 7, 9}, 2, {9}, 9, 3}));

// TCF values as the consent form or another consent tool may leave them.
struct TcfCase {
    const char* name;
    int gdprApplies;
    // One character for each purpose, '1' for yes, with purpose 1 at the front.
    std::string purposeConsents, purposeLI;
    bool vendorConsent, vendorLI;
    // Used for both vendor texts, consent and interest.
    int vendorTextLength;
    bool gdpr, ads, personalised;
};

// Vendors are numbered from 1, so a vendor's flag stands one place before its number. A text too
// short to reach the tested vendor stays all zeros even when on is true.
std::string VendorText(bool on, int length) {
    std::string s(static_cast<std::size_t>(length), '0');
    if (on && length >= tcf::kVendorTested) s[tcf::kVendorTested - 1] = '1';
    return s;
}

class ConsentQuestions : public ::testing::TestWithParam<TcfCase> {};

TEST_P(ConsentQuestions, AnswerFromTheStoredValues) {
    const TcfCase c = GetParam();
    // New prefs for each row, so no value is left from the row before.
    engine::MemoryPrefs p;
    p.SetInt(tcf::KeyGdprApplies, c.gdprApplies);
    p.SetString(tcf::KeyPurposeConsents, c.purposeConsents);
    p.SetString(tcf::KeyPurposeLegitimateInterests, c.purposeLI);
    p.SetString(tcf::KeyVendorConsents, VendorText(c.vendorConsent, c.vendorTextLength));
    p.SetString(tcf::KeyVendorLegitimateInterests, VendorText(c.vendorLI, c.vendorTextLength));
    EXPECT_EQ(tcf::IsGDPR(p), c.gdpr) << c.name;
    EXPECT_EQ(tcf::CanShowAds(p), c.ads) << c.name;
    EXPECT_EQ(tcf::CanShowPersonalizedAds(p), c.personalised) << c.name;
}

// Purpose 1 needs consent; interest does not replace it. The other purposes may rest on interest,
// but then the vendor's own interest flag is needed too, and the advert is not personalised. In
// the row outside the region both advert answers are false as well, so false alone does not mean
// that the user refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsentQuestions,
    ::testing::Values(
        TcfCase{"all consented", 1, "1111111111", "", true, false, 755, true, true, true},
        TcfCase{"purpose 1 by consent, the rest by interest", 1, "1000000000", "0111111111", true,
                true, 755, true, true, false},
        TcfCase{"vendor text too short", 1, "1111111111", "1111111111", true, true, 754, true,
                false, false},
        TcfCase{"no purpose 1", 1, "0111111111", "0111111111", true, true, 755, true, false, false},
        TcfCase{"interest without the vendor's interest", 1, "1000000000", "0111111111", true,
                false, 755, true, false, false},
        TcfCase{"purpose 10 missing", 1, "1111111110", "0000000000", true, false, 755, true, false,
                false},
        TcfCase{"outside the region, nothing stored", 0, "", "", false, false, 0, false, false,
                false},
        TcfCase{"rejected", 1, "0000000000", "0000000000", false, false, 755, true, false, false}));

// What each answer of our form writes, and what the questions then say.
TEST(ConsentForm, AcceptRejectAndManageWriteKeysTheQuestionsRead) {
    struct Row {
        const char* name;
        tcf::ConsentChoice choice;
        bool ads, personalised;
    };
    std::array<bool, tcf::kPurposes> onlyFirst{};
    onlyFirst[0] = true;
    // Index n holds purpose n + 1. This copy keeps purpose 1 and adds 3 and 4, the two that turn
    // the personalised answer from false to true.
    std::array<bool, tcf::kPurposes> firstThreeFour = onlyFirst;
    firstThreeFour[2] = firstThreeFour[3] = true;
    const Row rows[] = {{"accept", tcf::AcceptAll(), true, true},
                        {"reject", tcf::RejectAll(), false, false},
                        {"manage: storage only", tcf::Manage(onlyFirst), true, false},
                        {"manage: storage and profiles", tcf::Manage(firstThreeFour), true, true},
                        {"manage: nothing", tcf::Manage({}), false, false}};
    for (const Row& r : rows) {
        engine::MemoryPrefs p;
        tcf::WriteTcfKeys(p, r.choice, true, 1700000000, "EN");
        EXPECT_TRUE(tcf::IsGDPR(p)) << r.name;
        EXPECT_EQ(tcf::CanShowAds(p), r.ads) << r.name;
        EXPECT_EQ(tcf::CanShowPersonalizedAds(p), r.personalised) << r.name;
        EXPECT_EQ(p.GetInt("IABTCF_PolicyVersion"), tcf::kPolicyVersion);
        // The text has its full length after a rejection too; a shorter one would leave no place
        // for the last vendor's flag.
        EXPECT_EQ(p.GetString(tcf::KeyVendorConsents).size(), 755u);
        // Several keys are written but there is one save, so the choice is not stored in parts.
        EXPECT_EQ(p.saves, 1) << "flushed at once";
    }
}

// Reads the TC string back bit by bit, as a vendor would.
struct BitReader {
    // Turns each character back into its six bits, highest first: 'C' is at index 2 and gives
    // 000010. A character outside the alphabet is reported but still adds six bits, so later
    // fields keep their places.
    explicit BitReader(const std::string& s) {
        const std::string alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        for (char ch : s) {
            const auto v = alphabet.find(ch);
            EXPECT_NE(v, std::string::npos) << "base64url only: " << ch;
            for (int i = 5; i >= 0; --i) bits.push_back((v >> i) & 1);
        }
    }
    // Reads the next n bits as a number, highest bit first. Past the end it supplies zeros and
    // leaves pos where it is.
    std::uint64_t Take(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | (pos < bits.size() ? bits[pos++] : 0);
        return v;
    }
    std::vector<int> bits;
    std::size_t pos = 0;
};

TEST(ConsentForm, TheTCStringIsAWellFormedCoreSegment) {
    std::array<bool, tcf::kPurposes> purposes{};
    // Purposes 1 and 7.
    purposes[0] = purposes[6] = true;
    const std::string tc = tcf::EncodeTCString(tcf::Manage(purposes), 1700000000, "JA");
    EXPECT_EQ(tc.find('='), std::string::npos) << "no padding";
    // The fields have no names or separators, so they must be read in this order and with these
    // widths. The ones that are not checked still have to be taken, or all later reads would be
    // out of place.
    BitReader r(tc);
    EXPECT_EQ(r.Take(6), 2u) << "version";
    // The time goes in as seconds and is stored in tenths. That number is above the 32-bit limit
    // of 4294967295, hence the 36 bits.
    EXPECT_EQ(r.Take(36), 17000000000u) << "created, deciseconds";
    EXPECT_EQ(r.Take(36), 17000000000u);
    EXPECT_EQ(r.Take(12), static_cast<std::uint64_t>(tcf::kCmpSdkId));
    r.Take(12);  // CMP version
    r.Take(6);   // consent screen
    // Letters are stored as their distance from 'A': J is 9 and A is 0.
    EXPECT_EQ(r.Take(6), static_cast<std::uint64_t>('J' - 'A'));
    EXPECT_EQ(r.Take(6), static_cast<std::uint64_t>('A' - 'A'));
    r.Take(12);  // vendor list version
    EXPECT_EQ(r.Take(6), static_cast<std::uint64_t>(tcf::kPolicyVersion));
    r.Take(2);
    EXPECT_EQ(r.Take(12), 0u) << "special features";
    EXPECT_EQ(std::bitset<24>(r.Take(24)).to_string(), "100000100000000000000000");
    // Legitimate interest is set for purposes 2 and 7 to 10, though the choice named just 1 and 7.
    // Those bits are why choosing storage alone is enough for adverts that are not personalised.
    EXPECT_EQ(std::bitset<24>(r.Take(24)).to_string(), "010000111100000000000000");
    r.Take(1);
    EXPECT_EQ(r.Take(6), static_cast<std::uint64_t>('J' - 'A'));
    EXPECT_EQ(r.Take(6), static_cast<std::uint64_t>('P' - 'A'));
    // The consents and the interests of the vendors follow one another in the same layout.
    for (int section = 0; section < 2; ++section) {
        EXPECT_EQ(r.Take(16), 755u) << "max vendor id";
        EXPECT_EQ(r.Take(1), 0u) << "bit field";
        EXPECT_EQ(r.Take(754), 0u) << "vendors 1..754 not listed";
        EXPECT_EQ(r.Take(1), 1u) << "vendor 755";
    }
    EXPECT_EQ(r.Take(12), 0u) << "no publisher restrictions";
    // The fields read add up to 213 bits, then 2 times 772 for the vendors, then 12: 1769 in all.
    // In 295 characters of six bits that leaves one over.
    EXPECT_LT(r.bits.size() - r.pos, 6u) << "nothing after the segment but padding bits";
}

}  // namespace
