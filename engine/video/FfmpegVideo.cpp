/*
 * Decodes a file one frame ahead of the clock. Open shows the first frame and leaves the second
 * waiting in frame_; Update adds the elapsed time, shows each waiting frame whose time has come
 * and decodes the next. haveNext_ says that frame_ holds a decoded frame not yet shown, so
 * ShowFrame must run before DecodeNext overwrites it. Frames are converted into one RGBA image,
 * whose revision rises with each conversion. Close releases the file and the decoder, and
 * VideoEvents times the prepare and start callbacks.
 */
#include "engine/video/FfmpegVideo.h"

#include "engine/video/VideoEvents.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace engine {

namespace {
// Bounds the image to 4096 x 4096 x 4 bytes, which is 64 MiB.
constexpr int kMaxSide = 4096;

class FfmpegVideoPlayer : public VideoPlayer {
  public:
    ~FfmpegVideoPlayer() override { Close(); }

    void Prepare(const std::string& path) override {
        Close();
        const bool ok = Open(path);
        // Open returns at the first failure with whatever it had allocated; Close frees that, and
        // the refusal still reaches the owner on the next Update.
        if (!ok) Close();
        events_.Prepared(ok);
    }
    void Play() override {
        if (!events_.prepared()) return;
        if (!playing_) events_.Playing();
        playing_ = true;
    }
    void Stop() override {
        playing_ = false;
        // Before a yes is delivered there may be no open file or decoder to seek.
        if (events_.prepared()) Rewind();
    }
    void Update(double dt) override {
        if (!events_.Deliver(*this, playing_)) return;
        clock_ += dt;
        // A long step shows several frames in turn: at 25 a second, a dt of 0.1 from 0 passes the
        // frames at 0.04 and 0.08, and the later one remains in the image.
        while (haveNext_ && NextPts() <= clock_) {
            ShowFrame();
            haveNext_ = DecodeNext();
        }
        // The last frame keeps its full duration: one at 1.96 with 0.04 a frame ends playback at
        // 2.0.
        if (!haveNext_ && clock_ >= endTime_) {
            if (isLooping) {
                Rewind();
            } else {
                playing_ = false;
            }
            if (loopPointReached) loopPointReached();
        }
    }
    bool isPrepared() const override { return events_.prepared(); }
    bool isPlaying() const override { return playing_; }
    double time() const override { return clock_; }
    double length() const override { return length_; }
    std::shared_ptr<const RgbaImage> texture() const override {
        return events_.prepared() ? image_ : nullptr;
    }

  private:
    bool Open(const std::string& path) {
        if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(fmt_, nullptr) < 0) return false;
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return false;
        codec_ = avcodec_alloc_context3(codec);
        if (!codec_ ||
            avcodec_parameters_to_context(codec_, fmt_->streams[stream_]->codecpar) < 0 ||
            avcodec_open2(codec_, codec, nullptr) < 0)
            return false;
        if (codec_->width <= 0 || codec_->height <= 0 || codec_->width > kMaxSide ||
            codec_->height > kMaxSide)
            return false;
        timeBase_ = av_q2d(fmt_->streams[stream_]->time_base);
        AVRational rate = fmt_->streams[stream_]->avg_frame_rate;
        // A stream without a usable average rate counts as 25 frames a second.
        frameSeconds_ = rate.num > 0 && rate.den > 0 ? 1.0 / av_q2d(rate) : 1.0 / 25;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) return false;
        image_ = std::make_shared<RgbaImage>();
        image_->width = codec_->width;
        image_->height = codec_->height;
        image_->pixels.assign(static_cast<std::size_t>(image_->width) * image_->height * 4, 0);
        // The first frame is what a prepared player shows; a file without one is damaged.
        if (!DecodeNext()) return false;
        ShowFrame();
        haveNext_ = DecodeNext();
        length_ =
            fmt_->duration > 0 ? static_cast<double>(fmt_->duration) / AV_TIME_BASE : endTime_;
        return true;
    }

    void Close() {
        // sws_freeContext takes the pointer by value, so it is cleared by hand; the other free
        // calls take its address and null it themselves.
        sws_freeContext(sws_);
        sws_ = nullptr;
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        if (fmt_) avformat_close_input(&fmt_);
        events_.Closed();
        playing_ = haveNext_ = false;
        clock_ = endTime_ = length_ = 0;
        image_.reset();
    }

    double NextPts() const {
        const std::int64_t ts = frame_->best_effort_timestamp;
        // Time stamps count in units of the time base: 3600 at 1/90000 is 0.04 s. A frame without
        // one is placed one frame length after the last one shown.
        return ts == AV_NOPTS_VALUE ? lastPts_ + frameSeconds_ : ts * timeBase_;
    }

    // Decodes the next frame into frame_; false at the end of the file or on a damaged one.
    bool DecodeNext() {
        while (true) {
            int rc = avcodec_receive_frame(codec_, frame_);
            if (rc == 0) return true;
            // EAGAIN means the decoder needs another packet. Once it is drained the result is
            // AVERROR_EOF, which ends the loop here.
            if (rc != AVERROR(EAGAIN)) return false;
            rc = av_read_frame(fmt_, packet_);
            if (rc < 0) {
                avcodec_send_packet(codec_, nullptr);  // drain what the decoder still holds
                continue;
            }
            if (packet_->stream_index == stream_) rc = avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
            if (rc < 0 && rc != AVERROR(EAGAIN)) return false;
        }
    }

    void ShowFrame() {
        lastPts_ = NextPts();
        endTime_ = lastPts_ + frameSeconds_;
        // Scaled to the size fixed in Open, so a frame whose size changes mid-stream still fits
        // the pixel buffer. The context is reused while sizes and format stay the same.
        sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height,
                                    static_cast<AVPixelFormat>(frame_->format), image_->width,
                                    image_->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
        if (!sws_) return;
        std::uint8_t* dst[1] = {image_->pixels.data()};
        const int dstStride[1] = {image_->width * 4};
        sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride);
        ++image_->revision;
    }

    void Rewind() {
        av_seek_frame(fmt_, stream_, 0, AVSEEK_FLAG_BACKWARD);
        // Drops frames held from before the seek and ends the drained state; without it a decoder
        // that had reached the end would give no more frames.
        avcodec_flush_buffers(codec_);
        clock_ = 0;
        haveNext_ = DecodeNext();
        if (haveNext_) {
            ShowFrame();
            haveNext_ = DecodeNext();
        }
    }

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0, frameSeconds_ = 0.04, lastPts_ = 0;
    double clock_ = 0, endTime_ = 0, length_ = 0;
    VideoEvents events_;
    bool playing_ = false, haveNext_ = false;
    std::shared_ptr<RgbaImage> image_;
};

class FfmpegVideoBackend : public VideoBackend {
  public:
    std::unique_ptr<VideoPlayer> CreatePlayer() override {
        return std::make_unique<FfmpegVideoPlayer>();
    }
};
}  // namespace

std::unique_ptr<VideoBackend> MakeFfmpegVideoBackend() {
    av_log_set_level(AV_LOG_QUIET);  // a damaged file is reported through prepareCompleted
    return std::make_unique<FfmpegVideoBackend>();
}

}  // namespace engine
