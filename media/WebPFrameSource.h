#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "media/FrameScaler.h"
#include "media/FrameSource.h"
#include "media/MediaSource.h"

struct WebPAnimDecoder;

namespace korvel::media {

/// The pictures of an animated WebP through libwebp's WebPAnimDecoder (FFmpeg cannot decode
/// animated WebP). The decoder composes each picture onto the canvas and gives its timestamp,
/// which is when the picture ends: a picture starts when the one before it ends.
class WebPFrameSource final : public FrameSource {
public:
    /// Reads the whole file (WebP is decoded from memory) and checks the canvas against @p limits.
    static MediaResult<std::unique_ptr<FrameSource>>
    Open(const MediaSource& source, const DecodeLimits& limits, const std::atomic<bool>* cancel);
    /// The canvas size, picture count and length of WebP data, without decoding pictures.
    static MediaResult<FrameSourceInfo> Inspect(std::span<const std::uint8_t> bytes,
                                                int* frameCount = nullptr);

    WebPFrameSource(const WebPFrameSource&) = delete;
    WebPFrameSource& operator=(const WebPFrameSource&) = delete;
    ~WebPFrameSource() override;

    const FrameSourceInfo& Info() const override { return m_info; }
    MediaResult<bool> Decode(int slot, double& start) override;
    double End() const override { return m_dEnd; }
    bool Damaged() const override { return m_bDamaged; }
    MediaStatus Render(int slot, int width, int height, RgbaImage& out) override;

private:
    WebPFrameSource() = default;

    std::vector<std::uint8_t> m_bytes;
    WebPAnimDecoder* m_pDecoder = nullptr;
    const std::atomic<bool>* m_pCancel = nullptr;
    FrameSourceInfo m_info;
    AVFrame* m_frames[2] = {nullptr, nullptr};
    FrameScaler m_scaler;
    int m_nFrameCount = 0;
    double m_dEnd = 0;
    bool m_bDamaged = false;
};

} // namespace korvel::media
