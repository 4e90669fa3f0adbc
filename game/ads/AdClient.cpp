/*
 * Loads one advert in two chained requests and reports its use afterwards. The fill answer is
 * parsed and checked first, then the creative is fetched by its file name and either decoded in
 * memory or written to the cache folder. The half-built advert travels through both callbacks as a
 * shared pointer and reaches the caller only when its creative is usable; the failures handled
 * here pass null and a reason instead.
 */
#include "game/ads/AdClient.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/BmpImage.h"
#include "engine/Device.h"
#include "engine/Http.h"
#include "engine/World.h"

namespace {
constexpr double kFillTimeoutSec = 10;
constexpr double kMediaTimeoutSec = 30;
constexpr double kReportTimeoutSec = 10;
constexpr const char* kCreativeFolder = "AdCreatives";

// The creative's file name from its address; empty when it is not a plain name of ours.
std::string MediaName(const std::string& media) {
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept. For example "x/y/pic-1.bmp" gives "pic-1.bmp".
    const std::string name = media.substr(media.find_last_of('/') + 1);
    // The name becomes part of a request and of a path on disk. Refusing a leading dot rules out
    // "." and "..", and the length limit is 64 characters.
    if (name.empty() || name.size() > 64 || name.front() == '.') return {};
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return {};
    return name;
}

// Written beside and renamed, so a half-written file never passes for a creative.
bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    // A failure here is not checked separately: without the folder, the write below fails and
    // returns false.
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path part = path.string() + ".part";
    {
        // The inner scope closes the stream before the rename, so the file is no longer held open
        // when it gets its final name.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    }
    std::filesystem::rename(part, path, ec);
    return !ec;
}
}  // namespace

void LoadAdvert(engine::World& w, const AdRequest& rq, AdLoaded done) {
    const std::string url = rq.base + "ads/v1/fill?network=" + std::to_string(rq.network) +
                            "&kind=" + rq.kind + "&unit=" + rq.unit + "&keyword=game" +
                            (rq.personalised ? "" : "&npa=1");
    // The callbacks run after this function has returned, so they hold a pointer to the world and
    // a copy of the base address, not references to the parameters.
    engine::World* world = &w;
    const std::string base = rq.base;
    w.http().Get(url, kFillTimeoutSec, [world, base, done](const engine::HttpResponse& r) {
        if (!r.Ok()) {
            // When the transport worked, the server did answer and its status is the useful
            // reason; otherwise only the transport error is known.
            done(nullptr, r.transportOk ? "status " + std::to_string(r.status) : r.error);
            return;
        }
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object and so is refused by the next check.
        nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
        if (!j.is_object()) return done(nullptr, "not a JSON object");
        if (!j.value("fill", false)) return done(nullptr, "no fill");
        auto ad = std::make_shared<AdCreative>();
        std::string media, type;
        // value() uses the default for a missing key but throws when the key holds another type,
        // hence the catch around these reads.
        try {
            ad->adId = j.value("adId", "");
            ad->kind = j.value("kind", "");
            media = j.value("media", "");
            type = j.value("mediaType", "");
            ad->seconds = j.value("seconds", 0.0);
            ad->closeAfterSec = j.value("closeAfterSec", 2.0f);
        } catch (const nlohmann::json::exception&) {
            return done(nullptr, "a field of the wrong type");
        }
        const std::string name = MediaName(media);
        if (ad->adId.empty() || name.empty() || (type != "picture" && type != "video"))
            return done(nullptr, "an incomplete advert");
        // A delay outside 0 to 30 seconds falls back to 2, so 45 becomes 2 while 30 stays.
        if (ad->closeAfterSec < 0 || ad->closeAfterSec > 30) ad->closeAfterSec = 2;
        // Only the checked file name is taken from the answer; the creative is fetched from the
        // same base address as the fill.
        world->http().Get(base + "ads/v1/creative/" + name, kMediaTimeoutSec,
                          [world, ad, name, type, done](const engine::HttpResponse& m) {
                              if (!m.Ok()) return done(nullptr, "creative: " + m.error);
                              if (type == "picture") {
                                  auto img = engine::DecodeBmp(m.body);
                                  if (!img) return done(nullptr, "creative: not a picture");
                                  ad->picture =
                                      std::make_shared<engine::RgbaImage>(std::move(*img));
                              } else {
                                  const std::filesystem::path path =
                                      std::filesystem::path(world->device().temporaryCachePath()) /
                                      kCreativeFolder / name;
                                  if (m.body.empty() || !WriteWhole(path, m.body))
                                      return done(nullptr, "creative: cannot be saved");
                                  ad->videoPath = path.string();
                              }
                              done(ad, {});
                          });
    });
}

// Nothing waits for the answer and a failed report is not retried, so showing an advert does not
// depend on it.
void ReportImpression(engine::World& w, const std::string& base, const std::string& adId) {
    w.http().PostForm(base + "ads/v1/impression", {{"adId", adId}}, kReportTimeoutSec,
                      [](const engine::HttpResponse&) {});
}

void ReportReward(engine::World& w, const std::string& base, const std::string& adId) {
    w.http().PostForm(base + "ads/v1/reward", {{"adId", adId}}, kReportTimeoutSec,
                      [](const engine::HttpResponse&) {});
}
