// Consent at the game's start: a first launch in the consent region shows our form over the
// title and the advert networks wait for it; the choice is kept for the next launch; outside
// the region, or with both advert kinds switched off, no form is shown.
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "game/ads/AdsManager.h"
#include "game/ads/ConsentForm.h"
#include "game/ads/TcfConsent.h"
#include "game/ads/UmpManager.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"
#include "support/TestApp.h"

namespace {

using testing_support::TestApp;

// Reads the instance pointer at each call and keeps nothing, so one helper serves the tests that
// boot several apps in turn. It returns null while there is no AppManager, which is why the
// RunUntil conditions test the result before they read IsConsentFormLoaded.
UmpManager* Ump() {
    return AppManager::Instance ? AppManager::Instance->UmpMng : nullptr;
}

TEST(ConsentAtStart, AFirstLaunchShowsTheFormAndTheNetworksWaitForIt) {
    TestApp app;
    // The region is set between construction and Boot, so that the consent check made during
    // startup already sees it.
    app.settings.consentRegion = true;
    app.Boot();
    ASSERT_TRUE(app.RunUntil([] { return Ump() && Ump()->IsConsentFormLoaded; }, 2));
    ASSERT_TRUE(Ump()->form()->isOpen());
    EXPECT_TRUE(Ump()->IsConsentStatusRequired());
    // A count of 0 straight after boot could just mean a slow start. Five seconds with the form
    // left open show that the networks really are held back.
    app.RunSeconds(5);
    EXPECT_EQ(AdsManager::Instance->initializeCount, 0) << "adverts wait for the player";
    ASSERT_TRUE(app.Click("ConsentAccept"));
    EXPECT_FALSE(Ump()->form()->isOpen());
    app.RunSeconds(1);
    EXPECT_GE(AdsManager::Instance->initializeCount, 1);
    EXPECT_TRUE(AdsManager::Instance->IsConsent);
    EXPECT_TRUE(Ump()->CanShowPersonalizedAds());
    EXPECT_FALSE(app.world.consentPrefs().GetString(tcf::KeyTCString).empty());
}

TEST(ConsentAtStart, RejectingKeepsAdvertsOffAndManageChoosesPurposes) {
    TestApp app;
    app.settings.consentRegion = true;
    app.Boot();
    ASSERT_TRUE(app.RunUntil([] { return Ump() && Ump()->IsConsentFormLoaded; }, 2));
    ASSERT_TRUE(app.Click("ConsentManage"));
    // A single purpose is switched on before saving. That gives a middle result between accepting
    // and rejecting: adverts are allowed, personalised ones are not.
    ASSERT_TRUE(app.Click("ConsentPurpose1"));
    ASSERT_TRUE(app.Click("ConsentSave"));
    app.RunSeconds(1);
    EXPECT_TRUE(Ump()->CanShowAds()) << "storage by consent, the rest by interest";
    EXPECT_FALSE(Ump()->CanShowPersonalizedAds());
    EXPECT_TRUE(AdsManager::Instance->IsConsent);
    // Opening the form again after a saved choice must let the player replace it: CanShowAds was
    // true above and has to turn false after the rejection.
    Ump()->ShowForm();  // from the settings screen
    app.RunFrames(1);
    ASSERT_TRUE(app.Click("ConsentReject"));
    EXPECT_FALSE(Ump()->CanShowAds());
}

TEST(ConsentAtStart, AStoredChoiceIsNotAskedAgain) {
    // Proves at the end that accepting wrote a consent string. It is not handed to the second app,
    // whose stored choice is written directly with WriteTcfKeys.
    std::string kept;
    {
        TestApp app;
        app.settings.consentRegion = true;
        app.Boot();
        ASSERT_TRUE(app.RunUntil([] { return Ump() && Ump()->IsConsentFormLoaded; }, 2));
        ASSERT_TRUE(app.Click("ConsentAccept"));
        kept = app.world.consentPrefs().GetString(tcf::KeyTCString);
    }
    TestApp next;
    next.settings.consentRegion = true;
    // Must come before Boot, because the startup check has to find the choice already stored.
    tcf::WriteTcfKeys(next.world.consentPrefs(), tcf::AcceptAll(), true, 1700000000, "EN");
    next.Boot();
    // IsConsentFormLoaded turns true even when the form stays closed, so it marks the end of the
    // check and not a visible form.
    ASSERT_TRUE(next.RunUntil([] { return Ump() && Ump()->IsConsentFormLoaded; }, 2));
    EXPECT_FALSE(Ump()->form()->isOpen());
    EXPECT_FALSE(Ump()->IsConsentStatusRequired());
    EXPECT_TRUE(Ump()->IsDisplayConsentButton()) << "the settings screen offers the form again";
    EXPECT_FALSE(kept.empty());
}

TEST(ConsentAtStart, NoFormOutsideTheRegionOrWithAdvertsOff) {
    {
        TestApp app;  // outside the region
        app.Boot();
        ASSERT_TRUE(app.RunUntil([] { return Ump() && Ump()->IsConsentFormLoaded; }, 2));
        EXPECT_FALSE(Ump()->form()->isOpen());
        EXPECT_FALSE(Ump()->IsDisplayConsentButton());
    }
    // Declared outside the inner block so that the folder outlives the first app and the second
    // one starts on the same data.
    testing_support::TempDir dir;
    testing_support::TestAppOptions o;
    o.dataDir = dir.path();
    {
        TestApp app(o);  // a player who switched both advert kinds off
        app.Boot();
        DataManager::Instance->SetAdsFree(false);
        DataManager::Instance->SetAdsRewardFree(false);
        // Both stores are written out before the first app is destroyed at the end of the block;
        // the second app can then read the two switches from the shared folder.
        app.world.securePrefs().Save();
        app.world.plainPrefs().Save();
    }
    TestApp app(o);
    app.settings.consentRegion = true;
    app.Boot();
    ASSERT_TRUE(app.RunUntil([] { return Ump() && Ump()->IsConsentFormLoaded; }, 2));
    // Consent still counts as required here, so the closed form on the next line comes from the
    // advert switches and not from the region.
    EXPECT_TRUE(Ump()->IsConsentStatusRequired());
    EXPECT_FALSE(Ump()->form()->isOpen()) << "nothing to ask about";
}

}  // namespace
