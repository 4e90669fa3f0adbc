#pragma once
// Video playback of a local file into a picture, as a device's video player does: prepare, then
// play; the prepared, started and end-of-file events come from Update on the main thread, which
// the owner calls once per frame with the real time that passed.
#include <functional>
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

namespace engine {

class VideoPlayer {
  public:
    virtual ~VideoPlayer() = default;
    bool isLooping = false;
    // Called once per Prepare: true when the file opened and its first frame is ready.
    std::function<void(bool ok)> prepareCompleted;
    std::function<void()> started;
    // The end of the file was reached (a looping player goes on from the start).
    std::function<void()> loopPointReached;

    virtual void Prepare(const std::string& path) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Update(double realDeltaSeconds) = 0;
    virtual bool isPrepared() const = 0;
    virtual bool isPlaying() const = 0;
    virtual double time() const = 0;
    virtual double length() const = 0;
    // The frame on show, updated in place (its revision counts the changes); null before the
    // first frame.
    virtual std::shared_ptr<const RgbaImage> texture() const = 0;
};

class VideoBackend {
  public:
    virtual ~VideoBackend() = default;
    virtual std::unique_ptr<VideoPlayer> CreatePlayer() = 0;
};

// A backend whose players never prepare (no video support configured).
std::unique_ptr<VideoBackend> MakeNullVideoBackend();

}  // namespace engine
