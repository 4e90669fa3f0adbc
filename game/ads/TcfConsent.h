#pragma once
// The IAB Transparency and Consent Framework (version 2) values our consent form leaves in its
// preference store, and the three questions the game asks of them.
#include <array>
#include <cstdint>
#include <string>

namespace engine {
class Prefs;
}

namespace tcf {

inline constexpr int kPurposes = 10;
inline constexpr int kVendorTested = 755;  // the vendor of the Global Vendor List we ask about
inline constexpr int kCmpSdkId = 1;
inline constexpr int kCmpSdkVersion = 1;
inline constexpr int kPolicyVersion = 4;
inline constexpr int kVendorListVersion = 1;

inline constexpr const char* KeyGdprApplies = "IABTCF_gdprApplies";
inline constexpr const char* KeyTCString = "IABTCF_TCString";
inline constexpr const char* KeyPurposeConsents = "IABTCF_PurposeConsents";
inline constexpr const char* KeyPurposeLegitimateInterests = "IABTCF_PurposeLegitimateInterests";
inline constexpr const char* KeyVendorConsents = "IABTCF_VendorConsents";
inline constexpr const char* KeyVendorLegitimateInterests = "IABTCF_VendorLegitimateInterests";

// What the player chose: purpose n is index n - 1.
struct ConsentChoice {
    std::array<bool, kPurposes> purposeConsent{};
    std::array<bool, kPurposes> purposeLegitimateInterest{};
    bool vendorConsent = false;
    bool vendorLegitimateInterest = false;
};
ConsentChoice AcceptAll();
ConsentChoice RejectAll();
// Consent to the chosen purposes only; the purposes that may rest on legitimate interest keep it.
ConsentChoice Manage(const std::array<bool, kPurposes>& purposes);

// The core segment of a TC string (base64url, no padding) for the choice, made at `unixSeconds`,
// in the two-letter `language`.
std::string EncodeTCString(const ConsentChoice& c, std::int64_t unixSeconds,
                           const std::string& language);
// Writes every TCF key of the choice (IABTCF_gdprApplies included) and flushes the store.
void WriteTcfKeys(engine::Prefs& p, const ConsentChoice& c, bool gdprApplies,
                  std::int64_t unixSeconds, const std::string& language);
// Removes every TCF key but the consent region.
void ClearTcfKeys(engine::Prefs& p);

// The text has at least n characters and its n-th (from 1) is "1".
bool HasAttribute(const std::string& text, int n);
bool IsGDPR(const engine::Prefs& p);
bool CanShowAds(const engine::Prefs& p);
bool CanShowPersonalizedAds(const engine::Prefs& p);

}  // namespace tcf
