/*
 * Plays a text file as if it were a video, with no decoding: Prepare reads the size, frame count
 * and rate, Update adds the elapsed time, and the frame number follows from that time. One image
 * is repainted in place when the frame changes, and its revision counts up. VideoEvents decides
 * when the verdict and the start are reported, so Play does nothing until an Update has delivered
 * a yes.
 */
#include "engine/video/FakeVideo.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/video/VideoEvents.h"

namespace engine {

namespace {
class FakeVideoPlayer : public VideoPlayer {
  public:
    explicit FakeVideoPlayer(FakeVideoBackend& b) : backend_(b) {}
    void Prepare(const std::string& path) override {
        backend_.prepared.push_back(path);
        playing_ = false;
        bool ok = false;
        std::ifstream in(path);
        std::string magic;
        // A missing file already fails at the first read. The rate must be above zero because
        // length() divides by it.
        if (in >> magic >> w_ >> h_ >> frames_ >> fps_ && magic == "FAKEVIDEO" && w_ > 0 &&
            h_ > 0 && w_ <= 4096 && h_ <= 4096 && frames_ > 0 && fps_ > 0) {
            ok = true;
            image_ = std::make_shared<RgbaImage>();
            image_->width = w_;
            image_->height = h_;
            Show(0);
        }
        events_.Prepared(ok);
    }
    void Play() override {
        if (!events_.prepared()) return;
        if (!playing_) events_.Playing();
        playing_ = true;
    }
    void Stop() override {
        playing_ = false;
        time_ = 0;
    }
    void Update(double dt) override {
        if (!events_.Deliver(*this, playing_)) return;
        time_ += dt;
        if (time_ >= length()) {
            if (isLooping) {
                time_ = 0;
            } else {
                playing_ = false;
                time_ = length();
            }
            if (loopPointReached) loopPointReached();
        }
        // At the end of 30 frames at 10 a second time_ is 3 and the index would be 30, so it is
        // held at 29.
        Show(std::min(frames_ - 1, static_cast<int>(time_ * fps_)));
    }
    bool isPrepared() const override { return events_.prepared(); }
    bool isPlaying() const override { return playing_; }
    double time() const override { return time_; }
    double length() const override { return static_cast<double>(frames_) / fps_; }
    std::shared_ptr<const RgbaImage> texture() const override {
        return events_.prepared() ? image_ : nullptr;
    }

  private:
    void Show(int frame) {
        if (!image_ || frame == shown_) return;
        shown_ = frame;
        // Frame 1 gives 37 and frame 7 gives 259 - 256 = 3. Neighbouring frames always differ,
        // since a step of 37 changes the value modulo 256.
        const auto shade = static_cast<std::uint8_t>((frame * 37) % 256);
        image_->pixels.assign(static_cast<std::size_t>(w_) * h_ * 4, 255);
        for (std::size_t i = 0; i < image_->pixels.size(); i += 4) image_->pixels[i] = shade;
        ++image_->revision;
    }
    FakeVideoBackend& backend_;
    std::shared_ptr<RgbaImage> image_;
    int w_ = 0, h_ = 0, frames_ = 0, fps_ = 0, shown_ = -1;
    VideoEvents events_;
    bool playing_ = false;
    double time_ = 0;
};
}  // namespace

// The player keeps a reference to this backend and writes to its list in Prepare, so the backend
// must outlive it.
std::unique_ptr<VideoPlayer> FakeVideoBackend::CreatePlayer() {
    return std::make_unique<FakeVideoPlayer>(*this);
}

std::string FakeVideoBackend::FileText(int width, int height, int frames, int fps) {
    std::ostringstream s;
    s << "FAKEVIDEO " << width << ' ' << height << ' ' << frames << ' ' << fps << '\n';
    return s.str();
}

}  // namespace engine
