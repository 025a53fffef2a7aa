#include "ClipWriter.h"

#include <algorithm>
#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace korvel::test {

namespace {

struct OutputFree {
    void operator()(AVFormatContext* context) const {
        if (context->pb) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::string Failed(const char* what, int rc) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return std::string(what) + ": " + text;
}

} // namespace

std::string WriteClip(const std::filesystem::path& path, const ClipSpec& spec) {
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, spec.container.c_str(), path.c_str());
    if (rc < 0 || !raw) {
        return Failed("the muxer", rc);
    }
    std::unique_ptr<AVFormatContext, OutputFree> output(raw);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) {
        return "no MPEG-4 encoder";
    }
    std::unique_ptr<AVCodecContext, CodecFree> encoder(avcodec_alloc_context3(codec));
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!encoder || !frame || !packet || !stream) {
        return "out of memory";
    }
    const AVRational rate{spec.rateNum, spec.rateDen};
    encoder->width = spec.width;
    encoder->height = spec.height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->gop_size = 250;
    encoder->max_b_frames = 0;
    encoder->thread_count = 1;
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if ((rc = avcodec_open2(encoder.get(), codec, nullptr)) < 0) {
        return Failed("the encoder", rc);
    }
    avcodec_parameters_from_context(stream->codecpar, encoder.get());
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = rate;
    if ((rc = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        return Failed("the file", rc);
    }
    if ((rc = avformat_write_header(output.get(), nullptr)) < 0) {
        return Failed("the header", rc);
    }
    frame->width = spec.width;
    frame->height = spec.height;
    frame->format = AV_PIX_FMT_YUV420P;
    if ((rc = av_frame_get_buffer(frame.get(), 0)) < 0) {
        return Failed("a picture", rc);
    }
    // Sends @p picture (null: the end) and writes the packets it gives.
    auto send = [&](AVFrame* picture) -> std::string {
        if ((rc = avcodec_send_frame(encoder.get(), picture)) < 0) {
            return Failed("encoding", rc);
        }
        while ((rc = avcodec_receive_packet(encoder.get(), packet.get())) == 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            if (spec.frozenClock) {
                packet->pts = packet->dts = 0;
                packet->duration = 0;
            }
            packet->stream_index = stream->index;
            if ((rc = av_interleaved_write_frame(output.get(), packet.get())) < 0) {
                return Failed("writing", rc);
            }
        }
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF ? std::string() : Failed("encoding", rc);
    };
    for (int i = 0; i < spec.pictures; ++i) {
        if ((rc = av_frame_make_writable(frame.get())) < 0) {
            return Failed("a picture", rc);
        }
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? spec.height : (spec.height + 1) / 2;
            const int value = plane == 0 ? 16 + (i % 200) : 128;
            for (int y = 0; y < rows; ++y) {
                std::fill_n(frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane],
                            frame->linesize[plane], static_cast<std::uint8_t>(value));
            }
        }
        frame->pts = i;
        if (std::string error = send(frame.get()); !error.empty()) {
            return error;
        }
    }
    if (std::string error = send(nullptr); !error.empty()) {
        return error;
    }
    if ((rc = av_write_trailer(output.get())) < 0) {
        return Failed("the trailer", rc);
    }
    return {};
}

} // namespace korvel::test
