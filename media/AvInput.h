#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/MediaResult.h"
#include "media/MediaSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvel::media {

/// An FFmpeg demuxer over a MediaSource, with the stream information read.
///
/// Only the containers that media files come in are tried (MP4/MOV, Matroska/WebM, AVI, Ogg,
/// MP3, FLAC, AAC, WAV, APNG and a few more), and the demuxer may open nothing besides the
/// source: a playlist or reference file cannot make it read other files or addresses. FFmpeg's
/// messages are silenced, since callers report failures themselves.
class AvInput {
public:
    /// Opens @p source; @p cancel, when set, stops a slow open or read early.
    static MediaResult<std::unique_ptr<AvInput>> Open(const MediaSource& source,
                                                      const std::atomic<bool>* cancel = nullptr);
    AvInput(const AvInput&) = delete;
    AvInput& operator=(const AvInput&) = delete;
    ~AvInput();

    AVFormatContext* context() const { return m_pContext; }
    /// The container's short name ("mov", "matroska", "ogg", ...).
    std::string FormatName() const;
    /// The main stream of @p type: for pictures the largest one that is not a cover picture; -1
    /// when there is none.
    int FindStream(AVMediaType type) const;

    /// The length the container states for @p stream in seconds: the stream's own, or the
    /// container's when the stream is the only one; 0 when it states none, or only a guess from
    /// the bit rate, which says nothing of where the stream ends.
    double StatedSeconds(int stream) const;
    /// Whether a stream that decoded to @p decodedSeconds from its start ends short of the
    /// @p statedSeconds its container states (0: none stated), beyond the rounding containers do
    /// and @p precision, how closely the decoded end is known: then the file is cut short.
    static bool EndsShort(double decodedSeconds, double statedSeconds, double precision = 0);

    /// FFmpeg's text for an error code.
    static std::string ErrorText(int code);

private:
    AvInput(const MediaSource& source, const std::atomic<bool>* cancel)
        : m_source(source), m_pCancel(cancel) {}

    static int ReadPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
    static int Interrupt(void* opaque);
    static int RefuseOpen(AVFormatContext* context, AVIOContext** pb, const char* url, int flags,
                          AVDictionary** options);

    MediaSource m_source;
    const std::atomic<bool>* m_pCancel;
    std::uint64_t m_nPosition = 0;
    bool m_bReadFailed = false;
    AVIOContext* m_pIo = nullptr;
    AVFormatContext* m_pContext = nullptr;
};

} // namespace korvel::media
