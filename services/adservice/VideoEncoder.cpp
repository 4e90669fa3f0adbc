/*
 * Encodes frames that a callback draws in RGBA into an MPEG-4 video inside an MP4 container.
 * EncodeMp4 sets up the container, encoder and converter in the order FFmpeg needs, then for each
 * frame draws, converts to YUV 4:2:0 and passes the result to Drain, which moves finished packets
 * into the file. A last Drain with no frame empties the encoder before the trailer is written. The
 * work goes to a ".part" file that takes its real name only after the trailer succeeds.
 */
#include "services/adservice/VideoEncoder.h"

#include <cstdio>
#include <filesystem>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace adservice {

namespace {
// Owns the FFmpeg objects of one encoding, so each early return frees whatever was made so far;
// the free calls accept members that are still null. `opened` tells whether fmt->pb is an open
// file that has to be closed before the context goes.
struct Output {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    bool opened = false;
    ~Output() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (fmt) {
            if (opened) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }
};

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// Sends one frame (or the end, with null) and writes every packet the encoder gives back.
int Drain(Output& o, AVStream* stream, AVFrame* frame) {
    int rc = avcodec_send_frame(o.codec, frame);
    if (rc < 0) return rc;
    while (true) {
        rc = avcodec_receive_packet(o.codec, o.packet);
        // EAGAIN means the encoder wants another frame before it gives more, and EOF that it is
        // fully flushed; both are normal ends. One frame may yield no packet or several.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
        if (rc < 0) return rc;
        // Packets carry times in the encoder's 1/fps units, while the muxer may have chosen its
        // own for the stream. With 1/15 and 1/15360, for example, time 1 becomes 1024.
        av_packet_rescale_ts(o.packet, o.codec->time_base, stream->time_base);
        o.packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(o.fmt, o.packet);
        if (rc < 0) return rc;
    }
}
}  // namespace

bool EncodeMp4(const std::string& path, const VideoFormat& format, const FrameDrawer& draw,
               std::string* error) {
    // Uses the error_code form of remove, so a failure before the ".part" file exists does not
    // throw. Returns false so callers can return its result directly.
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        std::error_code ec;
        std::filesystem::remove(path + ".part", ec);
        return false;
    };
    const std::string part = path + ".part";
    Output o;
    if (avformat_alloc_output_context2(&o.fmt, nullptr, "mp4", part.c_str()) < 0 || !o.fmt)
        return fail("no MP4 writer");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return fail("no MPEG-4 encoder");
    AVStream* stream = avformat_new_stream(o.fmt, nullptr);
    o.codec = avcodec_alloc_context3(codec);
    if (!stream || !o.codec) return fail("out of memory");
    o.codec->width = format.width;
    o.codec->height = format.height;
    o.codec->time_base = AVRational{1, format.fps};
    o.codec->framerate = AVRational{format.fps, 1};
    o.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame at least once a second, which bounds how far a player must decode after a seek.
    o.codec->gop_size = format.fps;
    o.codec->bit_rate = 600000;
    // MP4 keeps the codec's headers in the container instead of in the packets. The flag has to be
    // set before avcodec_open2, which produces those headers.
    if (o.fmt->oformat->flags & AVFMT_GLOBALHEADER) o.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(o.codec, codec, nullptr);
    if (rc < 0) return fail("encoder: " + AvError(rc));
    if (avcodec_parameters_from_context(stream->codecpar, o.codec) < 0)
        return fail("stream parameters");
    // Only a proposal: avformat_write_header may replace it, which is why Drain reads
    // stream->time_base for each packet.
    stream->time_base = o.codec->time_base;
    rc = avio_open(&o.fmt->pb, part.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail("cannot write: " + AvError(rc));
    o.opened = true;
    rc = avformat_write_header(o.fmt, nullptr);
    if (rc < 0) return fail("header: " + AvError(rc));

    o.frame = av_frame_alloc();
    o.packet = av_packet_alloc();
    if (!o.frame || !o.packet) return fail("out of memory");
    o.frame->format = AV_PIX_FMT_YUV420P;
    o.frame->width = format.width;
    o.frame->height = format.height;
    if (av_frame_get_buffer(o.frame, 0) < 0) return fail("frame buffer");
    o.sws =
        sws_getContext(format.width, format.height, AV_PIX_FMT_RGBA, format.width, format.height,
                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!o.sws) return fail("colour conversion");

    engine::RgbaImage rgba;
    rgba.width = format.width;
    rgba.height = format.height;
    rgba.pixels.assign(static_cast<std::size_t>(format.width) * format.height * 4, 0);
    for (int i = 0; i < format.frames; ++i) {
        draw(i, rgba);
        // The encoder may still hold a reference to the buffers of the frame sent before. This
        // gives the frame its own copy in that case, so sws_scale does not overwrite a picture
        // still in use.
        if (av_frame_make_writable(o.frame) < 0) return fail("frame buffer");
        const std::uint8_t* src[1] = {rgba.pixels.data()};
        const int srcStride[1] = {format.width * 4};
        sws_scale(o.sws, src, srcStride, 0, format.height, o.frame->data, o.frame->linesize);
        // Counted in time_base units of 1/fps: at 15 fps, frame 30 is shown at 2 seconds.
        o.frame->pts = i;
        rc = Drain(o, stream, o.frame);
        if (rc < 0) return fail("encode: " + AvError(rc));
    }
    rc = Drain(o, stream, nullptr);
    if (rc < 0) return fail("encode: " + AvError(rc));
    rc = av_write_trailer(o.fmt);
    if (rc < 0) return fail("trailer: " + AvError(rc));
    // Closed before the rename so the buffered bytes reach the file first; clearing `opened` keeps
    // the destructor from closing it again.
    avio_closep(&o.fmt->pb);
    o.opened = false;
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) return fail("rename: " + ec.message());
    return true;
}

}  // namespace adservice
