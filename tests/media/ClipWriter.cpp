/*
 * Makes a synthetic clip in a single pass. Each picture is drawn as RGBA, converted by swscale to
 * a format the encoder takes, encoded, and its packets handed to the muxer; optional raw PCM sound
 * follows once the pictures are done, and the trailer ends the file. The encoder is opened before
 * its parameters are copied to the stream, and both streams and the output file exist before the
 * header is written. Errors come back as text, and the FFmpeg objects sit in owning pointers, so
 * an early return releases them.
 */
#include "ClipWriter.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "media/AvPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace korvel::test {

namespace {

// Deleter for the muxer context. The file handle goes first because the context holds the pointer
// to it; avio_closep accepts a null handle, so returns that happen before the file is opened work
// too.
struct OutputClose {
    void operator()(AVFormatContext* context) const {
        if (!(context->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
struct ScalerFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

std::string Failed(const char* what, int rc) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return std::string(what) + ": " + text;
}

// YUV 4:2:0 (with @p alpha: RGBA or YUVA 4:2:0), or the encoder's own format when it takes none.
AVPixelFormat PixelFormatFor(const AVCodec& codec, bool alpha) {
    // An encoder without a format list gets YUV 4:2:0, whether or not alpha was asked for.
    if (!codec.pix_fmts) {
        return AV_PIX_FMT_YUV420P;
    }
    static constexpr AVPixelFormat kPlain[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    static constexpr AVPixelFormat kAlpha[] = {AV_PIX_FMT_RGBA, AV_PIX_FMT_YUVA420P, AV_PIX_FMT_NONE};
    // The wanted formats form the outer loop, so their order decides: an encoder offering both
    // RGBA and YUVA 4:2:0 gets RGBA, whichever it lists first.
    for (const AVPixelFormat* wanted = alpha ? kAlpha : kPlain; *wanted != AV_PIX_FMT_NONE; ++wanted) {
        for (const AVPixelFormat* format = codec.pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
            if (*format == *wanted) {
                return *format;
            }
        }
    }
    return codec.pix_fmts[0];
}

} // namespace

std::string ClipWriter::Write(const std::filesystem::path& path, const ClipSpec& wanted) {
    const AVCodec* codec = avcodec_find_encoder_by_name(wanted.codec.c_str());
    if (!codec) {
        return "no encoder " + wanted.codec;
    }
    AVFormatContext* raw = nullptr;
    // The muxer is picked by the name in the spec, so the extension of the path plays no part.
    int rc = avformat_alloc_output_context2(&raw, nullptr, wanted.format.c_str(), path.c_str());
    if (rc < 0) {
        return Failed("muxer", rc);
    }
    std::unique_ptr<AVFormatContext, OutputClose> output(raw);
    media::CodecContextPtr encoder(avcodec_alloc_context3(codec));
    media::FramePtr frame(av_frame_alloc());
    media::FramePtr rgba(av_frame_alloc());
    media::PacketPtr packet(av_packet_alloc());
    if (!encoder || !frame || !rgba || !packet) {
        return "out of memory";
    }
    encoder->width = wanted.width;
    encoder->height = wanted.height;
    encoder->pix_fmt = PixelFormatFor(*codec, wanted.alpha);
    // One tick is one picture, which lets the picture number serve as its timestamp: at 10 a
    // second, picture 7 is shown at 0.7 s.
    encoder->time_base = {1, wanted.rate};
    encoder->framerate = {wanted.rate, 1};
    encoder->gop_size = wanted.gop;
    encoder->max_b_frames = wanted.bFrames;
    encoder->bit_rate = wanted.bitRate;
    encoder->thread_count = 1;
    // Such containers keep the codec's headers once, in the stream's parameters. The flag must be
    // set before the encoder opens, as that is when it fills the extradata copied to the stream
    // below.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if ((rc = avcodec_open2(encoder.get(), codec, nullptr)) < 0) {
        return Failed("encoder", rc);
    }
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream) {
        return "out of memory";
    }
    // Only a hint: writing the header may replace it with a time base the container prefers, hence
    // the rescaling of packets later on.
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = encoder->framerate;
    if ((rc = avcodec_parameters_from_context(stream->codecpar, encoder.get())) < 0) {
        return Failed("stream", rc);
    }
    AVStream* sound = nullptr;
    // The samples are stored as they are, so no encoder fills in these parameters and they are set
    // by hand. A block is 2 bytes: one channel of 16 bits.
    if (wanted.soundRate > 0) {
        sound = avformat_new_stream(output.get(), nullptr);
        if (!sound) {
            return "out of memory";
        }
        sound->time_base = {1, wanted.soundRate};
        AVCodecParameters& par = *sound->codecpar;
        par.codec_type = AVMEDIA_TYPE_AUDIO;
        par.codec_id = AV_CODEC_ID_PCM_S16LE;
        par.format = AV_SAMPLE_FMT_S16;
        par.sample_rate = wanted.soundRate;
        par.bits_per_coded_sample = 16;
        par.block_align = 2;
        av_channel_layout_default(&par.ch_layout, 1);
    }
    if (!(output->oformat->flags & AVFMT_NOFILE) &&
        (rc = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        return Failed("open", rc);
    }
    AVDictionary* options = nullptr;
    if (wanted.fastStart) {
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    rc = avformat_write_header(output.get(), &options);
    // Writing the header leaves the options the muxer did not use in the dictionary, so it is
    // freed before the result is looked at, on success and failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        return Failed("header", rc);
    }

    frame->format = encoder->pix_fmt;
    frame->width = wanted.width;
    frame->height = wanted.height;
    rgba->format = AV_PIX_FMT_RGBA;
    rgba->width = wanted.width;
    rgba->height = wanted.height;
    // Format and size must be set before this call. The rows may be padded, so a row is found
    // through linesize and not through the width.
    if (av_frame_get_buffer(frame.get(), 0) < 0 || av_frame_get_buffer(rgba.get(), 0) < 0) {
        return "out of memory";
    }
    std::unique_ptr<SwsContext, ScalerFree> scaler(
        sws_getContext(wanted.width, wanted.height, AV_PIX_FMT_RGBA, wanted.width, wanted.height,
                       encoder->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler) {
        return "no conversion to the encoder's format";
    }

    // Sends one picture (or, with none, the end) and writes the packets that come out.
    auto encode = [&](const AVFrame* picture) -> std::string {
        int sent = avcodec_send_frame(encoder.get(), picture);
        if (sent < 0) {
            return Failed("encode", sent);
        }
        // Drains the encoder completely, since one picture may give no packet or several. EAGAIN
        // means it wants another picture and EOF that it is flushed; both are normal ends.
        for (;;) {
            const int got = avcodec_receive_packet(encoder.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
                return {};
            }
            if (got < 0) {
                return Failed("encode", got);
            }
            // Every picture lasts one tick of the rate, the last one too.
            packet->duration = 1;
            // Converts timestamps and duration together, so the duration has to be set first. From
            // 1/10 s to Matroska's milliseconds, picture 7 goes from 7 to 700 and its duration
            // from 1 to 100.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            if (wanted.frozenClock) {
                packet->pts = packet->dts = 0;
                packet->duration = 0;
            }
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // can be used again.
            if (const int written = av_interleaved_write_frame(output.get(), packet.get()); written < 0) {
                return Failed("write", written);
            }
        }
    };
    for (int n = 0; n < wanted.pictures; ++n) {
        // The encoder may still hold a reference to the last picture's buffer, for instance while
        // it waits for B-frames; this gives the frame a new buffer then, so the conversion below
        // cannot change a queued picture.
        if (av_frame_make_writable(frame.get()) < 0) {
            return "out of memory";
        }
        if (wanted.paint) {
            if (av_frame_make_writable(rgba.get()) < 0) {
                return "out of memory";
            }
            // The buffer is not cleared between pictures, so the painter has to write every pixel
            // it cares about.
            wanted.paint(n, rgba->data[0], rgba->linesize[0]);
        }
        // Diagonal bands moving on with each picture, in a colour of the picture's own.
        for (int y = 0; y < wanted.height && !wanted.paint; ++y) {
            std::uint8_t* row = rgba->data[0] + std::ptrdiff_t{y} * rgba->linesize[0];
            for (int x = 0; x < wanted.width; ++x) {
                // Bands are 8 pixels wide and move 3 pixels a picture: where x + y is 5, picture 0
                // gives 5 / 8 = 0, in the band, and picture 1 gives 8 / 8 = 1, outside it.
                const bool band = ((x + y + 3 * n) / 8) % 2 == 0;
                row[4 * x] = static_cast<std::uint8_t>(band ? 40 + 7 * n : 220);
                row[4 * x + 1] = static_cast<std::uint8_t>(band ? 200 : 30 + 5 * n);
                // A ramp from 0 at the left to 255 at the right; the max avoids dividing by zero
                // when the clip is one pixel wide.
                row[4 * x + 2] = static_cast<std::uint8_t>((x * 255) / std::max(1, wanted.width - 1));
                row[4 * x + 3] = 255;
                if (wanted.numbered) {
                    // The byte wraps at picture 32, which is 0 again, so red tells apart at most
                    // 32 pictures in a row.
                    row[4 * x] = static_cast<std::uint8_t>(8 * n);
                    row[4 * x + 1] = row[4 * x + 2] = 128;
                }
            }
        }
        sws_scale(scaler.get(), rgba->data, rgba->linesize, 0, wanted.height, frame->data, frame->linesize);
        frame->pts = n;
        if (std::string error = encode(frame.get()); !error.empty()) {
            return error;
        }
    }
    // Without this flush, pictures the encoder still holds back would be missing from the clip.
    if (std::string error = encode(nullptr); !error.empty()) {
        return error;
    }
    if (sound) {
        // A tenth of a second a packet.
        const std::int64_t total = std::int64_t{wanted.soundRate} * wanted.pictures / wanted.rate;
        // At least one sample, or the loop would not advance at rates below 10. At 8000 Hz a
        // packet has 800 samples, and 3 s make 30 packets.
        const int step = std::max(1, wanted.soundRate / 10);
        for (std::int64_t at = 0; at < total; at += step) {
            const int count = static_cast<int>(std::min<std::int64_t>(step, total - at));
            if (av_new_packet(packet.get(), 2 * count) < 0) {
                return "out of memory";
            }
            for (int i = 0; i < count; ++i) {
                const std::int64_t n = at + i;
                // The sign flips every 20 samples, so a period is 40 samples: 200 Hz at a rate of
                // 8000.
                const std::int16_t value = n < total / 2 ? 0 : ((n / 20) % 2 ? 16384 : -16384);
                // Low byte first, as the codec id demands, whatever the host's byte order: -16384
                // is stored as 0x00, 0xC0.
                packet->data[2 * i] = static_cast<std::uint8_t>(value & 0xff);
                packet->data[2 * i + 1] = static_cast<std::uint8_t>((value >> 8) & 0xff);
            }
            packet->pts = packet->dts = at;
            packet->duration = count;
            av_packet_rescale_ts(packet.get(), AVRational{1, wanted.soundRate}, sound->time_base);
            packet->stream_index = sound->index;
            if (const int written = av_interleaved_write_frame(output.get(), packet.get()); written < 0) {
                return Failed("write sound", written);
            }
        }
    }
    // Flushes the packets still queued for interleaving and completes the file, so it must run
    // before the deleter closes the handle.
    if ((rc = av_write_trailer(output.get())) < 0) {
        return Failed("trailer", rc);
    }
    return {};
}

} // namespace korvel::test
