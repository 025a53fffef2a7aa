#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/MediaResult.h"
#include "media/MediaSource.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace korvel::media {

/// An Ogg Vorbis stream decoded with libvorbisfile, for the valid files whose headers FFmpeg's
/// Ogg demuxer refuses (a setup header with the most modes the format allows, say). It gives the
/// sound as FFmpeg's decoder would, in planar float frames in FFmpeg's channel order, and exactly
/// as long as the granule positions say: the encoder's padding at the end is left out.
class VorbisFileReader {
public:
    /// Opens @p source if libvorbisfile reads it as Ogg Vorbis; DecodeFailed otherwise.
    static MediaResult<std::unique_ptr<VorbisFileReader>> Open(const MediaSource& source);
    VorbisFileReader(const VorbisFileReader&) = delete;
    VorbisFileReader& operator=(const VorbisFileReader&) = delete;
    ~VorbisFileReader();

    /// The next stretch of sound, valid until the next call; nullptr at the end of the stream.
    /// Fails with DecodeFailed where the data is damaged past reading on; a gap in it (lost
    /// pages) is skipped and counted in Gaps().
    MediaResult<const AVFrame*> Next();

    /// The length the last page states, in samples at the first part's rate; 0 when unknown.
    std::int64_t StatedSamples() const { return m_nStatedSamples; }
    int FirstRate() const { return m_nFirstRate; }
    int Gaps() const { return m_nGaps; }
    /// False when the file's last page does not end the stream: the file was cut off.
    bool EndsTheStream() const { return m_bEndsTheStream; }
    /// The part of the file read so far, 0 to 1.
    double FractionRead() const;

private:
    explicit VorbisFileReader(const MediaSource& source);

    static std::size_t Read(void* buffer, std::size_t size, std::size_t count, void* opaque);
    static int Seek(void* opaque, std::int64_t offset, int whence);
    static long Tell(void* opaque);

    struct File;
    MediaSource m_source;
    std::uint64_t m_nPosition = 0;
    std::unique_ptr<File> m_file;
    AVFrame m_frame{};
    std::vector<std::uint8_t*> m_planes;
    std::int64_t m_nStatedSamples = 0;
    int m_nFirstRate = 0;
    int m_nGaps = 0;
    bool m_bEndsTheStream = false;
};

} // namespace korvel::media
