/*
 * Encodes float samples into an Ogg Vorbis file held in memory. WriteOggVorbis drives libvorbis
 * from the headers to the last block and hands each packet to a Writer, which lets libogg form
 * pages and gathers their bytes. When the input asks for more modes than libvorbis declared, the
 * setup header and each sound packet are rewritten bit by bit on the way. The two rewrites must
 * agree, as a decoder takes the width of the mode number from the header's count.
 */
#include "OggVorbisWriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

namespace korvel::test {

namespace {

/// Copies @p bits bits from @p in to @p out.
void CopyBits(oggpack_buffer& in, oggpack_buffer& out, long bits) {
    // One oggpack call carries at most 32 bits, so a long run goes in pieces: 60 bits as 24, 24
    // and 12.
    while (bits > 0) {
        const int step = bits > 24 ? 24 : static_cast<int>(bits);
        oggpack_write(&out, static_cast<unsigned long>(oggpack_read(&in, step)), step);
        bits -= step;
    }
}

int Log2Ceil(int value) {
    int bits = 0;
    while ((1 << bits) < value) {
        ++bits;
    }
    return bits;
}

/// A packet whose bytes the writer owns.
struct Packet {
    std::vector<std::uint8_t> bytes;
    ogg_packet packet{};
};

/// The number of bits a mode number takes among @p modes.
int ModeBits(int modes) {
    // One mode needs no bits, two need 1 and 64 need 6, so with one mode the sound packets hold no
    // mode number.
    return Log2Ceil(modes);
}

/// The number of modes libvorbis wrote at the end of @p setup: the modes (each a block flag, two
/// zero 16-bit types and a mapping) stand last, after a 6-bit count and before the framing bit.
int ModeCount(const ogg_packet& setup, long framing) {
    // Steps back from the framing bit by 41 bits a mode (1 + 32 + 8) and 6 for the count: with
    // framing at bit 1000, the count would start at 912 for two modes and at 953 for one. A guess
    // holds only if the count reads one less than the modes and the type bits are zero.
    for (int modes = 2; modes >= 1; --modes) {
        oggpack_buffer in;
        oggpack_readinit(&in, setup.packet, setup.bytes);
        oggpack_adv(&in, static_cast<int>(framing - 41 * modes - 6));
        bool fits = oggpack_read(&in, 6) == modes - 1;
        for (int i = 0; i < modes && fits; ++i) {
            oggpack_read(&in, 1);
            fits = oggpack_read(&in, 32) == 0;
            oggpack_read(&in, 8);
        }
        if (fits) {
            return modes;
        }
    }
    throw std::runtime_error("the setup header does not end in one or two modes");
}

long FramingBit(const ogg_packet& setup) {
    const long last = setup.bytes - 1;
    int high = 7;
    // The packer fills bytes from the lowest bit up and pads with zeros, so the highest set bit of
    // the last byte is the framing bit, written last as a 1. Ten bytes ending in 0x05 give 8 * 9 +
    // 2 = 74.
    while (high > 0 && ((setup.packet[last] >> high) & 1) == 0) {
        --high;
    }
    return 8 * last + high;
}

/// The setup header @p setup declaring @p modes modes, the extra ones repeating the first.
std::vector<std::uint8_t> WidenModes(const ogg_packet& setup, int had, int modes) {
    const long countAt = FramingBit(setup) - 41 * had - 6;
    oggpack_buffer in;
    oggpack_buffer out;
    oggpack_readinit(&in, setup.packet, setup.bytes);
    oggpack_writeinit(&out);
    CopyBits(in, out, countAt);
    oggpack_read(&in, 6);
    // Two entries are enough because ModeCount returns 1 or 2, or throws.
    long flag[2] = {};
    long mapping[2] = {};
    for (int i = 0; i < had; ++i) {
        flag[i] = oggpack_read(&in, 1);
        oggpack_read(&in, 32);
        mapping[i] = oggpack_read(&in, 8);
    }
    // The count is stored less one, so 64 modes go in as 63, the most 6 bits hold.
    oggpack_write(&out, static_cast<unsigned long>(modes - 1), 6);
    for (int i = 0; i < modes; ++i) {
        const int like = i < had ? i : 0;
        oggpack_write(&out, static_cast<unsigned long>(flag[like]), 1);
        oggpack_write(&out, 0, 32);
        oggpack_write(&out, static_cast<unsigned long>(mapping[like]), 8);
    }
    oggpack_write(&out, 1, 1);
    std::vector<std::uint8_t> bytes(oggpack_get_buffer(&out), oggpack_get_buffer(&out) + oggpack_bytes(&out));
    oggpack_writeclear(&out);
    return bytes;
}

/// Sound packet @p audio with its mode number widened from @p had to @p bits bits.
std::vector<std::uint8_t> WidenModeNumber(const ogg_packet& audio, int had, int bits) {
    oggpack_buffer in;
    oggpack_buffer out;
    oggpack_readinit(&in, audio.packet, audio.bytes);
    oggpack_writeinit(&out);
    const long type = oggpack_read(&in, 1);
    const long mode = had > 0 ? oggpack_read(&in, had) : 0;
    oggpack_write(&out, static_cast<unsigned long>(type), 1);
    oggpack_write(&out, static_cast<unsigned long>(mode), bits);
    // The rest moves up by bits - had, padding included: going from 1 bit to 6 turns 100 bytes
    // into 805 bits, stored in 101 bytes.
    CopyBits(in, out, 8 * audio.bytes - 1 - had);
    std::vector<std::uint8_t> bytes(oggpack_get_buffer(&out), oggpack_get_buffer(&out) + oggpack_bytes(&out));
    oggpack_writeclear(&out);
    return bytes;
}

// Owns the libogg stream state, which the destructor frees; a copy would free the same buffers
// twice, so copying is off.
class Writer {
public:
    explicit Writer(OggPages pages) : m_pages(pages) { ogg_stream_init(&m_stream, 0x4b6f72); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { ogg_stream_clear(&m_stream); }

    void Add(const ogg_packet& packet, const std::vector<std::uint8_t>* replacement = nullptr) {
        // Only the data and length are swapped: the granule position and the first and last flags
        // stay, so timing and the end of the stream survive. libogg copies the data in, so the
        // replacement need only outlive this call.
        ogg_packet copy = packet;
        if (replacement) {
            copy.packet = const_cast<unsigned char*>(replacement->data());
            copy.bytes = static_cast<long>(replacement->size());
        }
        ogg_stream_packetin(&m_stream, &copy);
        ogg_page page;
        if (m_pages == OggPages::OneEach) {
            while (ogg_stream_flush(&m_stream, &page) != 0) {
                Put(page);
            }
        } else if (m_pages == OggPages::Usual) {
            while (ogg_stream_pageout(&m_stream, &page) != 0) {
                Put(page);
            }
        } else {
            // 65025 is 255 segments of 255 bytes, the most a page holds, so size alone does not
            // end a page; a full segment table or the end of the stream does.
            while (ogg_stream_pageout_fill(&m_stream, &page, 65025) != 0) {
                Put(page);
            }
        }
    }
    /// Ends a page: the headers end on pages of their own, and so does the stream.
    void Flush() {
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page) != 0) {
            Put(page);
        }
    }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    void Put(const ogg_page& page) {
        // The page points into libogg's own buffers, which later calls on the stream reuse, so its
        // bytes are taken at once.
        m_bytes.insert(m_bytes.end(), page.header, page.header + page.header_len);
        m_bytes.insert(m_bytes.end(), page.body, page.body + page.body_len);
    }

    OggPages m_pages;
    ogg_stream_state m_stream{};
    std::vector<std::uint8_t> m_bytes;
};

} // namespace

std::vector<std::uint8_t> WriteOggVorbis(const OggVorbisInput& input) {
    const int channels = static_cast<int>(input.channels.size());
    const std::size_t frames = input.channels.empty() ? 0 : input.channels[0].size();
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, input.rate, input.quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("libvorbisenc refuses the format");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);

    Writer writer(input.pages);
    ogg_packet id;
    ogg_packet tags;
    ogg_packet setup;
    vorbis_analysis_headerout(&dsp, &comment, &id, &tags, &setup);
    writer.Add(id);
    writer.Flush();
    writer.Add(tags);
    const int had = ModeCount(setup, FramingBit(setup));
    const bool widen = input.modes > had;
    const std::vector<std::uint8_t> widened =
        widen ? WidenModes(setup, had, input.modes) : std::vector<std::uint8_t>{};
    writer.Add(setup, widen ? &widened : nullptr);
    writer.Flush();
    std::size_t done = 0;
    bool ended = false;
    while (!ended) {
        // Once the samples run out the count is 0, which tells libvorbis that the input has ended:
        // 2500 frames go as 1024, 1024, 452 and 0. The packet flagged as last then ends the loop,
        // also for input with no frames.
        const std::size_t count = std::min<std::size_t>(frames - done, 1024);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (int c = 0; c < channels; ++c) {
                std::copy_n(input.channels[c].begin() + static_cast<std::ptrdiff_t>(done), count, buffer[c]);
            }
            done += count;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                if (!widen) {
                    writer.Add(packet);
                } else {
                    const std::vector<std::uint8_t> bytes =
                        WidenModeNumber(packet, ModeBits(had), ModeBits(input.modes));
                    writer.Add(packet, &bytes);
                }
                ended = ended || packet.e_o_s != 0;
            }
        }
    }
    writer.Flush();
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return writer.Take();
}

std::vector<std::vector<float>> FixtureTones(int rate, int channels, std::size_t frames) {
    std::vector<std::vector<float>> tones(static_cast<std::size_t>(channels), std::vector<float>(frames));
    for (int c = 0; c < channels; ++c) {
        const double amplitude = c == 0 ? 0.5 : c == 1 ? 0.4 : 0.3;
        const double frequency = 440.0 + 220.0 * c;
        // At n = 0 only the phase counts: the first two channels start at about 0.32 and 0.38.
        const double phase = c == 0 ? 0.7 : 1.9;
        for (std::size_t n = 0; n < frames; ++n) {
            const double t = static_cast<double>(n) / rate;
            tones[c][n] =
                static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * t + phase));
        }
    }
    return tones;
}

} // namespace korvel::test
