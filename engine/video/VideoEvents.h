#pragma once
// The order every video player keeps for its owner's callbacks, whatever decodes its frames: the
// verdict of a Prepare arrives on the next Update (never from inside Prepare, so an owner may
// prepare again from a callback), and `started` on the first Update after Play.
#include "engine/Video.h"

namespace engine {

class VideoEvents {
  public:
    // True once the verdict of the last Prepare was delivered and it was a yes.
    bool prepared() const { return prepared_; }
    // A Prepare ended with OK; the owner hears of it on the next Update.
    void Prepared(bool ok) {
        ok_ = ok;
        prepared_ = pendingStart_ = false;
        pendingPrepare_ = true;
    }
    // The file is gone: nothing is prepared or about to start.
    void Closed() { prepared_ = pendingStart_ = false; }
    // Play from a stop; a Play while playing starts nothing new.
    void Playing() { pendingStart_ = true; }
    // Delivers what is due at the start of an Update. False when playback must not move this
    // frame: the verdict was just delivered, or the player is not playing.
    bool Deliver(VideoPlayer& player, bool playing) {
        if (pendingPrepare_) {
            pendingPrepare_ = false;
            prepared_ = ok_;
            if (player.prepareCompleted) player.prepareCompleted(ok_);
            return false;
        }
        if (!playing) return false;
        if (pendingStart_) {
            pendingStart_ = false;
            if (player.started) player.started();
        }
        return true;
    }

  private:
    bool ok_ = false, prepared_ = false, pendingPrepare_ = false, pendingStart_ = false;
};

}  // namespace engine
