/*
 * Deleters that let unique_ptr own FFmpeg objects, so that every return path frees them.
 */
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

namespace korvel::media {

// Owners of FFmpeg's objects, each freed by its library's own call.

struct AvCodecContextFree {
    // FFmpeg's free calls take the pointer's address and null it; here that touches only the
    // parameter's copy.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct AvPacketFree {
    // Drops the packet's reference to its data as well.
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct AvFrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SwrContextFree {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextFree>;
using PacketPtr = std::unique_ptr<AVPacket, AvPacketFree>;
using FramePtr = std::unique_ptr<AVFrame, AvFrameFree>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextFree>;

} // namespace korvel::media
