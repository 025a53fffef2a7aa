#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "media/AvInput.h"
#include "media/FrameScaler.h"
#include "media/FrameSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace korvel::media {

/// The pictures of a clip (or an APNG) through FFmpeg: the main picture stream decoded in order,
/// each picture timed by its own timestamp, since clips with a variable frame rate exist and
/// their average rate says nothing about when a picture shows.
///
/// VP8 and VP9 streams that carry alpha are decoded by libvpx, chosen by name: FFmpeg's own VP9
/// decoder drops the alpha channel.
class ClipFrameSource final : public FrameSource {
public:
    /// Opens the clip's main picture stream; fails with NoPictures when it has none.
    static MediaResult<std::unique_ptr<FrameSource>>
    Open(const MediaSource& source, const DecodeLimits& limits, const std::atomic<bool>* cancel);
    /// The upright size and orientation of @p stream's pictures (sample aspect ratio applied).
    static void Geometry(const AVStream& stream, FrameSourceInfo& info);

    ClipFrameSource(const ClipFrameSource&) = delete;
    ClipFrameSource& operator=(const ClipFrameSource&) = delete;
    ~ClipFrameSource() override;

    const FrameSourceInfo& Info() const override { return m_info; }
    MediaResult<bool> Decode(int slot, double& start) override;
    MediaResult<bool> SeekBefore(double seconds) override;
    /// The start of the key picture at or before @p seconds (the stream's clock) by the
    /// container's index, where a seek there would begin decoding; nothing when no index says.
    std::optional<double> KeyBefore(double seconds) const override;
    void DecodeForThumbnails() override;
    void SkipUnreferencedBefore(double seconds) override { m_skipBefore = seconds; }
    double End() const override { return m_dEnd; }
    bool Damaged() const override { return m_bDamaged; }
    MediaStatus Render(int slot, int width, int height, RgbaImage& out) override;

private:
    ClipFrameSource(std::unique_ptr<AvInput> input, int stream, const DecodeLimits& limits,
                    const std::atomic<bool>* cancel);
    MediaStatus OpenDecoder();
    // One picture's duration when its packet does not say.
    double DefaultDuration() const;

    std::unique_ptr<AvInput> m_input;
    int m_nStream;
    AVStream* m_pStream;
    DecodeLimits m_limits;
    const std::atomic<bool>* m_pCancel;
    FrameSourceInfo m_info;
    AVCodecContext* m_pDecoder = nullptr;
    AVPacket* m_pPacket = nullptr;
    AVFrame* m_frames[2] = {nullptr, nullptr};
    FrameScaler m_scaler;
    RgbaImage m_stored;
    bool m_bFlushing = false;
    bool m_bDamaged = false;
    // A seek went back or forth: the next picture's end starts the end anew.
    bool m_bSeeked = false;
    int m_nDecoded = 0;
    double m_dFirstStart = 0;
    double m_dLastStart = 0;
    double m_dEnd = 0;
    bool m_bThumbnails = false;
    // Pictures no other is predicted from are not decoded before this time (the stream's clock).
    std::optional<double> m_skipBefore;
};

} // namespace korvel::media
