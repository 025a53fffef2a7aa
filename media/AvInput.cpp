#include "media/AvInput.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "media/AvField.h"
#include "picture/PictureSignature.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/parseutils.h>
}

namespace korvel::media {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Enough of a file's start for its signature and its first chunks.
constexpr std::size_t kHeadBytes = std::size_t{64} * 1024;

// The containers clips, animated pictures and sounds come in. Left out on purpose: playlists and
// references to other files (HLS, DASH, concat), the image demuxers (pictures are told by their
// signatures) and raw elementary streams, which could claim arbitrary bytes.
constexpr const char* kContainers =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,ogg,mp3,flac,aac,wav,w64,aiff,caf,"
    "apng,mpegts,mpeg,flv,asf,nut,mxf,dv,ivf,obu,yuv4mpegpipe,wv,ape,amr,au";

// A stated length is trusted to this much: some containers round it.
constexpr double kLengthSlackSeconds = 0.01;
constexpr double kLengthSlackRatio = 0.01;

// FFmpeg's log level is global to the process, so setting it once covers every input and also
// quiets other users of the library.
void SilenceLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The size of an animated PNG whose pictures FFmpeg refuses for their size ("16384 x 16384"):
// its demuxer turns it down before a stream is there to tell it.
std::optional<std::string> RefusedApngSize(const MediaSource& source) {
    const std::vector<std::uint8_t> head = source.Head(kHeadBytes);
    // The signature (8 bytes), then the IHDR chunk: its length, its type, the width, the height.
    if (!IsAnimatedPng(head) || head.size() < 24 ||
        !std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) {
        return std::nullopt;
    }
    auto be32 = [&head](std::size_t at) {
        return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
               std::uint32_t{head[at + 2]} << 8 | std::uint32_t{head[at + 3]};
    };
    const std::uint32_t width = be32(16);
    const std::uint32_t height = be32(20);
    if (width == 0 || height == 0 || av_image_check_size(width, height, 0, nullptr) >= 0) {
        return std::nullopt;
    }
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

std::string AvInput::ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

MediaResult<std::unique_ptr<AvInput>> AvInput::Open(const MediaSource& source,
                                                    const std::atomic<bool>* cancel) {
    SilenceLibraries();
    std::unique_ptr<AvInput> input(new AvInput(source, cancel));
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    input->m_pIo = avio_alloc_context(buffer, kIoBufferSize, 0, input.get(), &AvInput::ReadPacket, nullptr,
                                      &AvInput::Seek);
    if (!input->m_pIo) {
        av_free(buffer);
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    context->pb = input->m_pIo;
    context->io_open = &AvInput::RefuseOpen;
    context->interrupt_callback = {&AvInput::Interrupt, input.get()};
    // The container is told first, as avformat_open_input would, so that a known container whose
    // header cannot be read is told from bytes of no known kind.
    const AVInputFormat* format = nullptr;
    int rc =
        source.Size() == 0 ? AVERROR_EOF : av_probe_input_buffer2(input->m_pIo, &format, "", nullptr, 0, 0);
    if (rc >= 0 && av_match_list(format->name, kContainers, ',') <= 0) {
        rc = AVERROR_INVALIDDATA;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    // On failure avformat_open_input frees the context itself.
    if (rc >= 0) {
        rc = avformat_open_input(&context, nullptr, format, &options);
    } else {
        avformat_free_context(context);
        format = nullptr;
    }
    av_dict_free(&options);
    if (rc < 0) {
        if (cancel && cancel->load()) {
            return MediaFailure(MediaError::Cancelled);
        }
        // Demuxers answer EIO for damaged data too: only a failed read of the file is unreadable.
        if (input->m_bReadFailed) {
            return MediaFailure(MediaError::Unreadable, ErrorText(AVERROR(EIO)));
        }
        if (source.Size() == 0) {
            return MediaFailure(MediaError::Empty);
        }
        if (const auto size = RefusedApngSize(source)) {
            return MediaFailure(MediaError::TooLarge, *size);
        }
        if (!format) {
            return MediaFailure(MediaError::UnknownFormat);
        }
        if (rc == AVERROR(ENOMEM)) {
            return MediaFailure(MediaError::Internal, "out of memory");
        }
        return MediaFailure(MediaError::Incomplete);
    }
    input->m_pContext = context;
    rc = avformat_find_stream_info(context, nullptr);
    if (rc < 0) {
        if (cancel && cancel->load()) {
            return MediaFailure(MediaError::Cancelled);
        }
        return MediaFailure(MediaError::DecodeFailed, ErrorText(rc));
    }
    return input;
}

AvInput::~AvInput() {
    // The demuxer goes first, as it may still use the I/O context while closing. FFmpeg leaves a
    // caller's own pb alone, so it is freed here, through its current buffer pointer.
    avformat_close_input(&m_pContext);
    if (m_pIo) {
        av_freep(&m_pIo->buffer);
        avio_context_free(&m_pIo);
    }
}

std::string AvInput::FormatName() const {
    const std::string names = m_pContext->iformat->name;
    // "mov,mp4,m4a" gives "mov"; without a comma find returns npos and the whole name is kept.
    return names.substr(0, names.find(','));
}

int AvInput::FindStream(AVMediaType type) const {
    if (type != AVMEDIA_TYPE_VIDEO) {
        const int best = av_find_best_stream(m_pContext, type, -1, -1, nullptr, 0);
        return best >= 0 ? best : -1;
    }
    int found = -1;
    std::int64_t foundPixels = -1;
    for (unsigned i = 0; i < m_pContext->nb_streams; ++i) {
        const AVStream* stream = m_pContext->streams[i];
        if (AvField::MediaType(*stream->codecpar) != AVMEDIA_TYPE_VIDEO ||
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            continue;
        }
        const std::int64_t pixels = std::int64_t{stream->codecpar->width} * stream->codecpar->height;
        if (pixels > foundPixels) {
            found = static_cast<int>(i);
            foundPixels = pixels;
        }
    }
    return found;
}

double AvInput::StatedSeconds(int index) const {
    if (index < 0 || static_cast<unsigned>(index) >= m_pContext->nb_streams ||
        m_pContext->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        return 0;
    }
    const AVStream& stream = *m_pContext->streams[index];
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0 && stream.time_base.den > 0) {
        return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    }
    // Matroska states each track's length in a tag of its own ("00:00:03.000000000").
    if (const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0)) {
        std::int64_t microseconds = 0;
        if (av_parse_time(&microseconds, tag->value, 1) == 0 && microseconds > 0) {
            return static_cast<double>(microseconds) / AV_TIME_BASE;
        }
    }
    // The container's length is the longest stream's: only a single stream's own.
    if (m_pContext->nb_streams == 1 && m_pContext->duration != AV_NOPTS_VALUE && m_pContext->duration > 0) {
        return static_cast<double>(m_pContext->duration) / AV_TIME_BASE;
    }
    return 0;
}

bool AvInput::EndsShort(double decodedSeconds, double statedSeconds, double precision) {
    return statedSeconds > 0 &&
           decodedSeconds + precision + kLengthSlackSeconds + statedSeconds * kLengthSlackRatio <
               statedSeconds;
}

int AvInput::ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* input = static_cast<AvInput*>(opaque);
    const std::int64_t n =
        input->m_source.ReadAt(input->m_nPosition, std::span(buffer, static_cast<std::size_t>(size)));
    if (n < 0) {
        input->m_bReadFailed = true;
        return AVERROR(EIO);
    }
    // FFmpeg expects AVERROR_EOF at the end of the data, not a count of 0.
    if (n == 0) {
        return AVERROR_EOF;
    }
    input->m_nPosition += static_cast<std::uint64_t>(n);
    return static_cast<int>(n);
}

std::int64_t AvInput::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* input = static_cast<AvInput*>(opaque);
    const auto size = static_cast<std::int64_t>(input->m_source.Size());
    std::int64_t target = 0;
    // AVSEEK_FORCE is a flag that may be combined with whence, so it is masked off first.
    // AVSEEK_SIZE only asks for the length and must leave the position alone.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = static_cast<std::int64_t>(input->m_nPosition) + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0) {
        return AVERROR(EINVAL);
    }
    input->m_nPosition = static_cast<std::uint64_t>(target);
    return target;
}

int AvInput::Interrupt(void* opaque) {
    const auto* input = static_cast<const AvInput*>(opaque);
    return input->m_pCancel && input->m_pCancel->load() ? 1 : 0;
}

// Installed as io_open, so a demuxer's request for a further file or address fails with EPERM.
int AvInput::RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

} // namespace korvel::media
