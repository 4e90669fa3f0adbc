// The advert service over real HTTP on 127.0.0.1: fills by network and kind at the set rates,
// failures, impressions and a reward that counts once; its creatives are real pictures and a
// video whose frames decode.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/BmpImage.h"
#include "engine/video/FfmpegVideo.h"
#include "services/adservice/AdServiceSettings.h"
#include "services/gameserver/HttpLib.h"
#include "support/AdServiceThread.h"
#include "support/TempDir.h"

namespace {

using testing_support::AdServiceThread;

// A thin HTTP client for the service's endpoints. A status of 0 means that no reply came at all,
// which keeps a lost connection apart from a refusal by the service.
struct Client {
    explicit Client(int port) : http("127.0.0.1", port) {}
    httplib::Client http;
    // Gives a null json without a reply and a discarded one when the body does not parse. Calling
    // value() on anything but an object throws, so the tests that expect an error status look at
    // the status and leave the result alone.
    nlohmann::json Fill(int net, const std::string& kind, int* status = nullptr) {
        auto r = http.Get(
            ("/ads/v1/fill?network=" + std::to_string(net) + "&kind=" + kind + "&keyword=game")
                .c_str());
        if (status) *status = r ? r->status : 0;
        if (!r) return {};
        return nlohmann::json::parse(r->body, nullptr, false);
    }
    int Post(const std::string& path, const std::string& adId) {
        auto r = http.Post(path.c_str(), httplib::Params{{"adId", adId}});
        return r ? r->status : 0;
    }
};

TEST(AdService, FillsEveryKindEachNetworkServesAndRefusesTheOthers) {
    AdServiceThread svc;
    Client c(svc.port());
    for (int net : {6, 7, 9})
        for (std::string kind : {"interstitial", "rewarded"})
            EXPECT_TRUE(c.Fill(net, kind).value("fill", false)) << net << kind;
    EXPECT_TRUE(c.Fill(6, "banner").value("fill", false));
    EXPECT_TRUE(c.Fill(7, "banner").value("fill", false));
    EXPECT_TRUE(c.Fill(6, "appopen").value("fill", false));
    int status = 0;
    // Two kinds of refusal: 404 when the network is unknown or does not serve this kind, 400 when
    // the kind itself is unknown.
    c.Fill(9, "banner", &status);
    EXPECT_EQ(status, 404);
    c.Fill(8, "rewarded", &status);
    EXPECT_EQ(status, 404);
    c.Fill(6, "popup", &status);
    EXPECT_EQ(status, 400);
    EXPECT_EQ(svc.service().stats().Of(6, "rewarded").fills, 1);
}

TEST(AdService, FillAndFailureRatesPerNetwork) {
    adservice::AdServiceSettings s = AdServiceThread::Defaults();
    // The first number is the fill percentage and the last the failure percentage. Network 7 has
    // both at 100 and still answers 503 every time, so a failure wins over a fill.
    s.networks[6] = {0, 0, 0};      // never fills
    s.networks[7] = {100, 0, 100};  // always fails
    s.networks[9] = {50, 0, 0};
    AdServiceThread svc(s);
    Client c(svc.port());
    int status = 0;
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(c.Fill(6, "interstitial", &status).value("fill", true));
        EXPECT_EQ(status, 200);
        c.Fill(7, "interstitial", &status);
        EXPECT_EQ(status, 503);
        c.Fill(9, "interstitial");
    }
    const auto st = svc.service().stats();
    EXPECT_EQ(st.Of(6, "interstitial").noFills, 40);
    EXPECT_EQ(st.Of(7, "interstitial").failures, 40);
    // About 20 of the 40 requests should fill at 50 percent. The wide margin of more than 5 on
    // either side keeps chance from failing the test.
    EXPECT_GT(st.Of(9, "interstitial").fills, 5);
    EXPECT_GT(st.Of(9, "interstitial").noFills, 5);
}

TEST(AdService, LatencyDelaysTheAnswer) {
    adservice::AdServiceSettings s = AdServiceThread::Defaults();
    s.networks[7].latencyMs = 300;
    AdServiceThread svc(s);
    Client c(svc.port());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.Fill(7, "rewarded").value("fill", false));
    // 290 and not 300, to leave 10 ms for differences in timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(290));
}

TEST(AdService, ARewardCountsOnceAndOnlyAfterTheAdvertWasShown) {
    AdServiceThread svc;
    Client c(svc.port());
    const std::string id = c.Fill(9, "rewarded").value("adId", "");
    ASSERT_FALSE(id.empty());
    // The order of the calls is the test: a reward before the impression is refused with 409, the
    // impression opens the way for one reward, and repeating either gives 409 again. An id that
    // was not handed out gives 404.
    EXPECT_EQ(c.Post("/ads/v1/reward", id), 409);  // not shown yet
    EXPECT_EQ(c.Post("/ads/v1/impression", id), 200);
    EXPECT_EQ(c.Post("/ads/v1/impression", id), 409);
    EXPECT_EQ(c.Post("/ads/v1/reward", id), 200);
    EXPECT_EQ(c.Post("/ads/v1/reward", id), 409);
    EXPECT_EQ(c.Post("/ads/v1/reward", "9-rewarded-999"), 404);
    const std::string inste = c.Fill(9, "interstitial").value("adId", "");
    // The interstitial is shown first, so the 400 that follows is due to its kind and not to a
    // missing impression.
    EXPECT_EQ(c.Post("/ads/v1/impression", inste), 200);
    EXPECT_EQ(c.Post("/ads/v1/reward", inste), 400);
    const auto st = svc.service().stats();
    // The refused repeats must leave the counters alone: two impressions and three rewards were
    // posted for this id, and one of each counts.
    EXPECT_EQ(st.Of(9, "rewarded").impressions, 1);
    EXPECT_EQ(st.Of(9, "rewarded").rewards, 1);
}

TEST(AdService, PicturesAreBmpAndTheRewardedVideoDecodesWithItsCountdown) {
    AdServiceThread svc;
    Client c(svc.port());
    auto fill = c.Fill(6, "banner");
    ASSERT_EQ(fill.value("mediaType", ""), "picture");
    // The media field is a path on the same service, so it can be fetched with the same client.
    auto pic = c.http.Get(fill.value("media", "").c_str());
    ASSERT_TRUE(pic && pic->status == 200);
    auto img = engine::DecodeBmp(pic->body);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 640);
    EXPECT_EQ(img->height, 100);

    fill = c.Fill(7, "rewarded");
    ASSERT_EQ(fill.value("mediaType", ""), "video");
    EXPECT_DOUBLE_EQ(fill.value("seconds", 0.0), 2.0);
    auto video = c.http.Get(fill.value("media", "").c_str());
    ASSERT_TRUE(video && video->status == 200);
    testing_support::TempDir dir("advideo");
    const std::string path = dir.path() + "/v.mp4";
    // The player opens a file by path, so the video is saved first. The temporary stream closes at
    // the end of this statement, which puts all the bytes on disk before Prepare reads them.
    std::ofstream(path, std::ios::binary) << video->body;

    auto backend = engine::MakeFfmpegVideoBackend();
    auto player = backend->CreatePlayer();
    bool prepared = false, ended = false;
    player->prepareCompleted = [&](bool ok) { prepared = ok; };
    player->loopPointReached = [&] { ended = true; };
    player->Prepare(path);
    // A step of zero seconds gives the player a turn to report that it is prepared without moving
    // the video on.
    player->Update(0);
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(player->texture());
    EXPECT_EQ(player->texture()->width, 320);
    EXPECT_NEAR(player->length(), 2.0, 0.1);
    player->Play();
    // Taken after Prepare, so the count at the end covers just the pictures that playing brought.
    std::uint64_t revisions = player->texture()->revision;
    int steps = 0;
    // The cap of 400 steps, about 6.7 s of video time, ends the loop if the end is never reported.
    // A two-second video should need about 120 steps, and the check below allows 12 either way.
    while (!ended && steps < 400) {
        player->Update(1.0 / 60);
        ++steps;
    }
    EXPECT_TRUE(ended);
    EXPECT_NEAR(steps / 60.0, 2.0, 0.2);
    EXPECT_GE(player->texture()->revision - revisions, 25u);  // about 30 frames shown
}

TEST(AdService, CreativeNamesOutsideTheCatalogueAreRefused) {
    AdServiceThread svc;
    Client c(svc.port());
    // The first name hides a slash as %2F to climb out of the creatives; the other two are plain
    // names that are not in the catalogue.
    for (const char* p : {"/ads/v1/creative/..%2Fsettings.json", "/ads/v1/creative/NOPE.bmp",
                          "/ads/v1/creative/none.mp4"}) {
        auto r = c.http.Get(p);
        ASSERT_TRUE(r) << p;
        EXPECT_GE(r->status, 400) << p;
    }
    // A known name is still served, so the refusals above are about the names and not the whole
    // endpoint.
    EXPECT_TRUE(c.http.Get("/ads/v1/creative/house-1.mp4")->status == 200);
}

// A tap on the house video opens the advertised app's page, which the service serves itself.
TEST(AdService, TheHouseAdvertsPageIsServedAndCounted) {
    AdServiceThread svc;
    Client c(svc.port());
    auto page = c.http.Get("/ads/v1/page/house-1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page->body.find("ZIPFOOT 2"), std::string::npos);
    for (const char* p : {"/ads/v1/page/house-2", "/ads/v1/page/..%2Fhouse-1"}) {
        auto r = c.http.Get(p);
        ASSERT_TRUE(r) << p;
        EXPECT_EQ(r->status, 404) << p;
    }
    // One page was served and two were refused, so refused requests must not count as views.
    EXPECT_EQ(svc.service().stats().pageViews, 1);
}

TEST(AdServiceSettings, FileValuesAndRangeChecks) {
    testing_support::TempDir dir("adsettings");
    const std::string file = dir.path() + "/s.json";
    // Names only some of the settings: network 7 takes its values from here, while network 6,
    // which is absent, must keep its default fill of 100.
    std::ofstream(file) << R"({"listen":"127.0.0.1:9999","rewardSeconds":3,
        "networks":{"7":{"fillPercent":40,"latencyMs":250}}})";
    std::string error;
    auto s = adservice::LoadAdServiceSettings(file, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->listenPort, 9999);
    EXPECT_EQ(s->rewardSeconds, 3);
    EXPECT_EQ(s->networks.at(7).fillPercent, 40);
    EXPECT_EQ(s->networks.at(7).latencyMs, 250);
    EXPECT_EQ(s->networks.at(6).fillPercent, 100);
    // One broken rule per text: a network that does not exist, a percentage above 100, a reward of
    // zero seconds, a root that is not an object, and a listen address without a port. Each write
    // replaces the whole file, so nothing carries over from the text before.
    for (const char* bad : {R"({"networks":{"8":{}}})", R"({"networks":{"6":{"fillPercent":101}}})",
                            R"({"rewardSeconds":0})", "[1]", R"({"listen":"nowhere"})"}) {
        std::ofstream(file) << bad;
        EXPECT_FALSE(adservice::LoadAdServiceSettings(file, &error)) << bad;
    }
}

}  // namespace
