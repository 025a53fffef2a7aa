#include "media/VorbisFileReader.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace korvel::media {

namespace {

// Samples asked of the decoder at a time.
constexpr int kChunkSamples = 4096;
// The last page of a stream is within this many bytes of the file's end.
constexpr std::size_t kTailBytes = std::size_t{64} * 1024;
// So many gaps in a row mean the data is garbage, not a lost page or two.
constexpr int kMaxGapsInARow = 64;

/// Vorbis orders the channels of 1 to 8 channel sounds in a way of its own; FFmpeg's layouts
/// name them in the order of their bits. For each count: the layout, and for each of its
/// channels in FFmpeg's order the Vorbis channel that carries it.
struct VorbisOrder {
    std::uint64_t mask;
    std::array<int, 8> from;
};
constexpr std::array<VorbisOrder, 8> kVorbisOrders{{
    {AV_CH_LAYOUT_MONO, {0}},
    {AV_CH_LAYOUT_STEREO, {0, 1}},
    {AV_CH_LAYOUT_SURROUND, {0, 2, 1}},               // L C R
    {AV_CH_LAYOUT_QUAD, {0, 1, 2, 3}},                // FL FR BL BR
    {AV_CH_LAYOUT_5POINT0_BACK, {0, 2, 1, 3, 4}},     // FL C FR BL BR
    {AV_CH_LAYOUT_5POINT1_BACK, {0, 2, 1, 5, 3, 4}},  // FL C FR BL BR LFE
    {AV_CH_LAYOUT_6POINT1, {0, 2, 1, 6, 5, 3, 4}},    // FL C FR SL SR BC LFE
    {AV_CH_LAYOUT_7POINT1, {0, 2, 1, 7, 5, 6, 3, 4}}, // FL C FR SL SR BL BR LFE
}};

/// True when the last whole page in the end of @p source ends its stream.
bool LastPageEndsTheStream(const MediaSource& source) {
    const std::uint64_t size = source.Size();
    const std::uint64_t from = size > kTailBytes ? size - kTailBytes : 0;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - from));
    if (source.ReadAt(from, tail) != static_cast<std::int64_t>(tail.size())) {
        return false;
    }
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(tail.size()));
    bool ends = false;
    if (buffer) {
        std::copy(tail.begin(), tail.end(), buffer);
        ogg_sync_wrote(&sync, static_cast<long>(tail.size()));
        ogg_page page;
        for (long rc = 0; (rc = ogg_sync_pageseek(&sync, &page)) != 0;) {
            if (rc > 0) {
                ends = ogg_page_eos(&page) != 0;
            }
        }
    }
    ogg_sync_clear(&sync);
    return ends;
}

} // namespace

struct VorbisFileReader::File {
    OggVorbis_File vf{};
    ~File() { ov_clear(&vf); }
};

MediaResult<std::unique_ptr<VorbisFileReader>> VorbisFileReader::Open(const MediaSource& source) {
    std::unique_ptr<VorbisFileReader> reader(new VorbisFileReader(source));
    auto file = std::make_unique<File>();
    const ov_callbacks callbacks{&VorbisFileReader::Read, &VorbisFileReader::Seek, nullptr,
                                 &VorbisFileReader::Tell};
    // On failure ov_open_callbacks leaves nothing to free but the structure, which ov_clear
    // then finds empty.
    if (const int rc = ov_open_callbacks(reader.get(), &file->vf, nullptr, 0, callbacks); rc != 0) {
        return MediaFailure(MediaError::DecodeFailed,
                            "not an Ogg Vorbis stream libvorbisfile reads (" + std::to_string(rc) + ")");
    }
    reader->m_file = std::move(file);
    const vorbis_info* info = ov_info(&reader->m_file->vf, 0);
    reader->m_nFirstRate =
        info && info->rate > 0 && info->rate <= INT32_MAX ? static_cast<int>(info->rate) : 0;
    // The whole length at the first part's rate; a chain of parts at other rates is not told.
    if (ov_streams(&reader->m_file->vf) == 1) {
        reader->m_nStatedSamples = std::max<ogg_int64_t>(0, ov_pcm_total(&reader->m_file->vf, -1));
    }
    reader->m_bEndsTheStream = LastPageEndsTheStream(source);
    return reader;
}

VorbisFileReader::VorbisFileReader(const MediaSource& source) : m_source(source) {}

VorbisFileReader::~VorbisFileReader() {
    av_channel_layout_uninit(&m_frame.ch_layout);
}

MediaResult<const AVFrame*> VorbisFileReader::Next() {
    int gapsInARow = 0;
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        const long got = ov_read_float(&m_file->vf, &pcm, kChunkSamples, &link);
        if (got == 0) {
            return static_cast<const AVFrame*>(nullptr);
        }
        if (got == OV_HOLE) {
            ++m_nGaps;
            if (++gapsInARow > kMaxGapsInARow) {
                return MediaFailure(MediaError::DecodeFailed, "the Vorbis data is damaged");
            }
            continue;
        }
        if (got < 0) {
            return MediaFailure(MediaError::DecodeFailed,
                                "the Vorbis data is damaged (" + std::to_string(got) + ")");
        }
        const vorbis_info* info = ov_info(&m_file->vf, link);
        if (!info || info->channels < 1) {
            return MediaFailure(MediaError::DecodeFailed, "the Vorbis data is damaged");
        }
        const int channels = info->channels;
        av_channel_layout_uninit(&m_frame.ch_layout);
        m_planes.assign(static_cast<std::size_t>(channels), nullptr);
        if (channels <= static_cast<int>(kVorbisOrders.size())) {
            const VorbisOrder& order = kVorbisOrders[static_cast<std::size_t>(channels - 1)];
            av_channel_layout_from_mask(&m_frame.ch_layout, order.mask);
            for (int c = 0; c < channels; ++c) {
                m_planes[static_cast<std::size_t>(c)] = reinterpret_cast<std::uint8_t*>(pcm[order.from[c]]);
            }
        } else {
            // Beyond 8 channels the order is the application's: the channels go unnamed.
            m_frame.ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
            m_frame.ch_layout.nb_channels = channels;
            for (int c = 0; c < channels; ++c) {
                m_planes[static_cast<std::size_t>(c)] = reinterpret_cast<std::uint8_t*>(pcm[c]);
            }
        }
        m_frame.format = AV_SAMPLE_FMT_FLTP;
        m_frame.sample_rate = info->rate > 0 && info->rate <= INT32_MAX ? static_cast<int>(info->rate) : 0;
        m_frame.nb_samples = static_cast<int>(got);
        m_frame.extended_data = m_planes.data();
        return static_cast<const AVFrame*>(&m_frame);
    }
}

double VorbisFileReader::FractionRead() const {
    return m_source.Size() > 0 ? static_cast<double>(m_nPosition) / static_cast<double>(m_source.Size()) : 1;
}

std::size_t VorbisFileReader::Read(void* buffer, std::size_t size, std::size_t count, void* opaque) {
    auto* reader = static_cast<VorbisFileReader*>(opaque);
    std::size_t bytes = 0;
    if (size == 0 || __builtin_mul_overflow(size, count, &bytes)) {
        return 0;
    }
    const std::int64_t n =
        reader->m_source.ReadAt(reader->m_nPosition, std::span(static_cast<std::uint8_t*>(buffer), bytes));
    if (n <= 0) {
        return 0;
    }
    reader->m_nPosition += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n) / size;
}

int VorbisFileReader::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* reader = static_cast<VorbisFileReader*>(opaque);
    const auto size = static_cast<std::int64_t>(reader->m_source.Size());
    std::int64_t base = 0;
    switch (whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = static_cast<std::int64_t>(reader->m_nPosition);
        break;
    case SEEK_END:
        base = size;
        break;
    default:
        return -1;
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return -1;
    }
    reader->m_nPosition = static_cast<std::uint64_t>(target);
    return 0;
}

long VorbisFileReader::Tell(void* opaque) {
    return static_cast<long>(static_cast<const VorbisFileReader*>(opaque)->m_nPosition);
}

} // namespace korvel::media
