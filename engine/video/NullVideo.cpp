/*
 * Serves where no video is decoded: each player refuses whatever it is asked to prepare and never
 * plays. The refusal waits for the next Update, as with the other players, so an owner can treat
 * it like any failed video.
 */
#include "engine/Video.h"

namespace engine {

namespace {
class NullVideoPlayer : public VideoPlayer {
  public:
    void Prepare(const std::string&) override { pending_ = true; }
    void Play() override {}
    void Stop() override {}
    void Update(double) override {
        if (!pending_) return;
        // Cleared before the call, so a Prepare made from the callback is kept for the next
        // Update.
        pending_ = false;
        if (prepareCompleted) prepareCompleted(false);
    }
    bool isPrepared() const override { return false; }
    bool isPlaying() const override { return false; }
    double time() const override { return 0; }
    double length() const override { return 0; }
    std::shared_ptr<const RgbaImage> texture() const override { return nullptr; }

  private:
    bool pending_ = false;
};

class NullVideoBackend : public VideoBackend {
  public:
    std::unique_ptr<VideoPlayer> CreatePlayer() override {
        return std::make_unique<NullVideoPlayer>();
    }
};
}  // namespace

std::unique_ptr<VideoBackend> MakeNullVideoBackend() {
    return std::make_unique<NullVideoBackend>();
}

}  // namespace engine
