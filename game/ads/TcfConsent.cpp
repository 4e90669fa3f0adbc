/*
 * Turns a consent choice into TCF preference values and answers advert questions from them.
 * AcceptAll(), RejectAll() and Manage() build a ConsentChoice; WriteTcfKeys() stores it as flag
 * strings and as one encoded TC string. The questions read back the flag strings only, through
 * HasAttribute(), and do not decode the TC string. Writer and reader must therefore agree that
 * position n, counted from 1, belongs to purpose or vendor n.
 */
#include "game/ads/TcfConsent.h"

#include <initializer_list>
#include <vector>

#include "engine/Prefs.h"

namespace tcf {

namespace {
// Purposes that may rest on the vendor's legitimate interest (the others need consent).
bool MayUseLegitimateInterest(int purpose) {
    // Among the ten purposes this is true for 2, 7, 8, 9 and 10, so AcceptAll() stores
    // "0100001111" for legitimate interest.
    return purpose == 2 || purpose >= 7;
}

// Collects fields of any width as single bits and turns them into text at the end, since TC string
// fields do not line up with bytes.
class BitWriter {
  public:
    void Put(std::uint64_t value, int bits) {
        // Highest bit first: Put(2, 6) adds 000010, which becomes the letter C. Bits of the value
        // above the given width are dropped.
        for (int i = bits - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
    }
    void Letters(const std::string& two) {
        for (int i = 0; i < 2; ++i) {
            const char c =
                i < static_cast<int>(two.size()) ? two[static_cast<std::size_t>(i)] : 'A';
            // A is 0 and Z is 25 in either case, six bits each: "JP" gives 9 and 15. A missing or
            // other character counts as A.
            Put(c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? c - 'A' : 0, 6);
        }
    }
    std::string Base64Url() const {
        static constexpr char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string out;
        for (std::size_t i = 0; i < bits_.size(); i += 6) {
            int v = 0;
            // Bits past the end read as 0, which fills up the last character: 8 bits give two
            // characters, the second with four zero bits added.
            for (std::size_t k = 0; k < 6; ++k)
                v = v << 1 | (i + k < bits_.size() && bits_[i + k] ? 1 : 0);
            out.push_back(kAlphabet[v]);
        }
        return out;
    }

  private:
    std::vector<bool> bits_;
};

std::string Flags(const std::array<bool, kPurposes>& a) {
    std::string s;
    for (bool b : a) s.push_back(b ? '1' : '0');
    return s;
}

// Vendor flags as the keys hold them: position n is vendor n; only our one vendor is listed.
std::string VendorFlags(bool on) {
    // The text is 755 characters long even when the flag is off; when on, only the last one is
    // "1".
    std::string s(kVendorTested, '0');
    if (on) s[kVendorTested - 1] = '1';
    return s;
}

void VendorSection(BitWriter& w, bool on) {
    // The highest vendor number also sets the length of the bit field below, so a section takes 16
    // + 1 + 755 = 772 bits.
    w.Put(kVendorTested, 16);  // MaxVendorId
    w.Put(0, 1);               // a bit field, not ranges
    for (int v = 1; v <= kVendorTested; ++v) w.Put(on && v == kVendorTested ? 1 : 0, 1);
}

// Each purpose in consentOnly needs consent for both the vendor and the purpose. Purposes 2, 7, 9
// and 10 pass on either basis, but vendor and purpose must agree on the same one. Missing keys
// read as empty text, so an unanswered form gives false.
bool Purposes(const engine::Prefs& p, std::initializer_list<int> consentOnly) {
    const std::string pc = p.GetString(KeyPurposeConsents);
    const std::string pli = p.GetString(KeyPurposeLegitimateInterests);
    const bool vendorConsent = HasAttribute(p.GetString(KeyVendorConsents), kVendorTested);
    const bool vendorLI = HasAttribute(p.GetString(KeyVendorLegitimateInterests), kVendorTested);
    for (int purpose : consentOnly)
        if (!(vendorConsent && HasAttribute(pc, purpose))) return false;
    for (int purpose : {2, 7, 9, 10})
        if (!((vendorLI && HasAttribute(pli, purpose)) ||
              (vendorConsent && HasAttribute(pc, purpose))))
            return false;
    return true;
}
}  // namespace

ConsentChoice AcceptAll() {
    ConsentChoice c;
    for (int i = 0; i < kPurposes; ++i) {
        c.purposeConsent[static_cast<std::size_t>(i)] = true;
        c.purposeLegitimateInterest[static_cast<std::size_t>(i)] = MayUseLegitimateInterest(i + 1);
    }
    c.vendorConsent = true;
    c.vendorLegitimateInterest = true;
    return c;
}

ConsentChoice RejectAll() {
    // Every flag is false, legitimate interest included, unlike Manage() with nothing chosen.
    return {};
}

ConsentChoice Manage(const std::array<bool, kPurposes>& purposes) {
    ConsentChoice c;
    c.purposeConsent = purposes;
    for (int i = 0; i < kPurposes; ++i) {
        c.purposeLegitimateInterest[static_cast<std::size_t>(i)] = MayUseLegitimateInterest(i + 1);
        // One chosen purpose is enough for vendor consent. With purpose 1 alone, CanShowAds() is
        // true, as the other purposes it needs rest on legitimate interest, while
        // CanShowPersonalizedAds() fails at purpose 3.
        if (purposes[static_cast<std::size_t>(i)]) c.vendorConsent = true;
    }
    c.vendorLegitimateInterest = true;
    return c;
}

// Fields have no separators, so a reader finds them by order and width alone; one changed width
// shifts everything after it. The fields up to the vendor sections take 213 bits, the two sections
// 1544 and the last field 12: 1769 bits, or 295 characters.
std::string EncodeTCString(const ConsentChoice& c, std::int64_t unixSeconds,
                           const std::string& language) {
    BitWriter w;
    // The format counts tenths of a second. 36 bits hold about 217 years of them from 1970.
    const std::uint64_t deciseconds = static_cast<std::uint64_t>(unixSeconds) * 10;
    w.Put(2, 6);  // version
    // Created and last updated: the same moment, as each choice is encoded afresh.
    w.Put(deciseconds, 36);
    w.Put(deciseconds, 36);
    w.Put(kCmpSdkId, 12);
    w.Put(kCmpSdkVersion, 12);
    w.Put(1, 6);  // consent screen
    w.Letters(language);
    w.Put(kVendorListVersion, 12);
    w.Put(kPolicyVersion, 6);
    w.Put(1, 1);   // service specific: the choice holds for this game only
    w.Put(0, 1);   // standard texts
    w.Put(0, 12);  // no special features
    // The format has room for 24 purposes. The index test comes first, so positions past the tenth
    // write 0 without reading beyond the array.
    for (int i = 0; i < 24; ++i)
        w.Put(i < kPurposes && c.purposeConsent[static_cast<std::size_t>(i)], 1);
    for (int i = 0; i < 24; ++i)
        w.Put(i < kPurposes && c.purposeLegitimateInterest[static_cast<std::size_t>(i)], 1);
    w.Put(0, 1);  // purpose one treatment
    w.Letters("JP");
    VendorSection(w, c.vendorConsent);
    VendorSection(w, c.vendorLegitimateInterest);
    w.Put(0, 12);  // no publisher restrictions
    return w.Base64Url();
}

void WriteTcfKeys(engine::Prefs& p, const ConsentChoice& c, bool gdprApplies,
                  std::int64_t unixSeconds, const std::string& language) {
    p.SetInt("IABTCF_CmpSdkID", kCmpSdkId);
    p.SetInt("IABTCF_CmpSdkVersion", kCmpSdkVersion);
    p.SetInt("IABTCF_PolicyVersion", kPolicyVersion);
    p.SetInt(KeyGdprApplies, gdprApplies ? 1 : 0);
    p.SetString("IABTCF_PublisherCC", "JP");
    p.SetInt("IABTCF_PurposeOneTreatment", 0);
    p.SetInt("IABTCF_UseNonStandardTexts", 0);
    p.SetString(KeyTCString, EncodeTCString(c, unixSeconds, language));
    p.SetString(KeyPurposeConsents, Flags(c.purposeConsent));
    p.SetString(KeyPurposeLegitimateInterests, Flags(c.purposeLegitimateInterest));
    p.SetString(KeyVendorConsents, VendorFlags(c.vendorConsent));
    p.SetString(KeyVendorLegitimateInterests, VendorFlags(c.vendorLegitimateInterest));
    p.SetString("IABTCF_SpecialFeaturesOptIns", "00");
    // The publisher's own flags repeat the player's purpose choice.
    p.SetString("IABTCF_PublisherConsent", Flags(c.purposeConsent));
    p.SetString("IABTCF_PublisherLegitimateInterests", Flags(c.purposeLegitimateInterest));
    p.Save();
}

// Must name each key WriteTcfKeys() sets apart from the region, or an old value would survive a
// reset.
void ClearTcfKeys(engine::Prefs& p) {
    for (const char* k :
         {"IABTCF_CmpSdkID", "IABTCF_CmpSdkVersion", "IABTCF_PolicyVersion", "IABTCF_PublisherCC",
          "IABTCF_PurposeOneTreatment", "IABTCF_UseNonStandardTexts", KeyTCString,
          KeyPurposeConsents, KeyPurposeLegitimateInterests, KeyVendorConsents,
          KeyVendorLegitimateInterests, "IABTCF_SpecialFeaturesOptIns", "IABTCF_PublisherConsent",
          "IABTCF_PublisherLegitimateInterests"})
        p.DeleteKey(k);
    p.Save();
}

bool HasAttribute(const std::string& text, int n) {
    // The length is tested before the character is read, so short or empty text gives false.
    return n >= 1 && static_cast<int>(text.size()) >= n &&
           text[static_cast<std::size_t>(n - 1)] == '1';
}

bool IsGDPR(const engine::Prefs& p) {
    // A key that was never written counts as not applying.
    return p.GetInt(KeyGdprApplies, 0) == 1;
}

bool CanShowAds(const engine::Prefs& p) {
    return Purposes(p, {1});
}

bool CanShowPersonalizedAds(const engine::Prefs& p) {
    // Purposes 3 and 4 come on top of what CanShowAds() asks, so true here means true there as
    // well.
    return Purposes(p, {1, 3, 4});
}

}  // namespace tcf
