/*
 * Stands in for a real clip so that what a caller shows can be checked by colour and time.
 * PictureAt and Filmstrip both draw through Picture, which paints a plain image from a number,
 * while Waveform gives a flat line and SoundWav fails with NoSound. The constructor sets the info
 * once and no later call changes it, so calls may come in any order.
 */
#pragma once

#include <memory>

#include "media/ClipPreview.h"

namespace korvel::test {

/// A clip preview without a decoder, for the editor's window: 4 s of 1080 x 1920 at 10
/// pictures a second, each picture one colour whose red is 8 x its number.
class FakeClipPreview : public media::ClipPreview {
public:
    FakeClipPreview() {
        m_info.width = 1080;
        m_info.height = 1920;
        m_info.seconds = 4;
        m_info.frameRate = 10;
        m_info.sound = true;
        m_info.kind = media::MediaKind::Clip;
    }
    static std::unique_ptr<media::ClipPreview> Make() { return std::make_unique<FakeClipPreview>(); }

    const media::ClipPreviewInfo& Info() const override { return m_info; }
    media::MediaResult<media::PreviewPicture> PictureAt(double seconds, int maxSide) override {
        // Truncation picks the picture on show at that time: 1.25 s gives number 12, which lasts
        // from 1.2 to 1.3 s.
        const int number = static_cast<int>(seconds * 10);
        media::PreviewPicture picture{Picture(number, maxSide), number / 10.0, (number + 1) / 10.0};
        return picture;
    }
    media::MediaStatus Filmstrip(int count, int maxSide,
                                 const media::FilmstripDelivery& deliver) const override {
        // The times are the middles of equal parts of the 4 s, but the colour follows the strip
        // index: with count 4, index 1 is at 1.5 s and has red 8, not 120. A false from deliver
        // ends the strip as Cancelled.
        for (int n = 0; n < count; ++n) {
            if (!deliver(n, 4.0 * (n + 0.5) / count, Picture(n, maxSide))) {
                return media::MediaFailure(media::MediaError::Cancelled);
            }
        }
        return {};
    }
    media::MediaResult<std::vector<float>> Waveform(int columns, const std::atomic<bool>*) const override {
        return std::vector<float>(static_cast<std::size_t>(columns), 0.5F);
    }
    media::MediaResult<std::vector<std::uint8_t>> SoundWav(const media::SoundSpan&) const override {
        return media::MediaFailure(media::MediaError::NoSound);
    }

private:
    static media::RgbaImage Picture(int number, int maxSide) {
        const int height = maxSide;
        // Keeps the clip's upright shape, so 192 gives 108 x 192; a side of 1 would round down to
        // width 0 without the max.
        const int width = std::max(1, maxSide * 1080 / 1920);
        media::RgbaImage image(width, height);
        for (std::size_t n = 0; n < image.pixels.size(); n += 4) {
            // The cast wraps at 256, so number 32 has red 0 again, like number 0.
            image.pixels[n] = static_cast<std::uint8_t>(8 * number);
            image.pixels[n + 1] = image.pixels[n + 2] = 128;
            image.pixels[n + 3] = 255;
        }
        return image;
    }

    media::ClipPreviewInfo m_info;
};

} // namespace korvel::test
