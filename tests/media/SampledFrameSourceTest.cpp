#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ClipWriter.h"
#include "media/FrameSource.h"
#include "media/MediaSource.h"
#include "media/SampledFrameSource.h"
#include "support/TempDir.h"

namespace korvel::media {
namespace {

struct Picture {
    double start = 0;
    std::vector<std::uint8_t> pixels;
};

// Every picture @p frames gives, rendered at its own size.
std::vector<Picture> DecodeAll(FrameSource& frames) {
    std::vector<Picture> pictures;
    for (int slot = 0;; slot = 1 - slot) {
        double start = 0;
        auto decoded = frames.Decode(slot, start);
        EXPECT_TRUE(decoded.ok());
        if (!decoded.ok() || !*decoded) {
            return pictures;
        }
        RgbaImage image;
        EXPECT_TRUE(frames.Render(slot, frames.Info().width, frames.Info().height, image).ok());
        pictures.push_back({start, std::move(image.pixels)});
    }
}

// The pieces' pictures are the clip's own, decoded exactly, whether a piece is sought or decoded
// on to (a key picture behind the last picture decoded) and although the pictures before each
// piece that no other is predicted from (B-frames) are not decoded on the way: each piece
// holds the pictures of its span of the clip, and only those.
TEST(SampledFrameSource, ThePiecesPicturesAreTheClipsOwnExactly) {
    const test::TempDir dir;
    test::ClipSpec wanted;
    wanted.width = 64;
    wanted.height = 48;
    wanted.rate = 10;
    wanted.pictures = 80;
    wanted.gop = 30;
    wanted.bFrames = 2;
    const std::filesystem::path clip = dir / "b-frames.mp4";
    ASSERT_EQ(test::ClipWriter::Write(clip, wanted), "");
    auto media = MediaSource::OpenFile(clip);
    ASSERT_TRUE(media.ok());

    auto whole = FrameSource::Open(*media, {});
    ASSERT_TRUE(whole.ok());
    const std::vector<Picture> reference = DecodeAll(**whole);
    ASSERT_EQ(reference.size(), 80u);

    // Pieces in one key picture's stretch (decoded on), across key pictures (sought), and one
    // starting between two pictures (it begins with the picture showing at its start).
    const std::vector<double> starts{0.0, 0.75, 1.6, 2.45, 3.3, 5.0, 6.55};
    constexpr double kLength = 0.3;
    constexpr double kReach = 0.1; // a picture's length
    auto inner = FrameSource::Open(*media, {});
    ASSERT_TRUE(inner.ok());
    SampledFrameSource sampled(std::move(*inner), starts, kLength, 8.0, kReach);
    const std::vector<Picture> pieces = DecodeAll(sampled);

    // Each piece begins with the first picture from a picture's length before its start (and
    // not before the last piece's end), and holds the pictures of its length from there.
    constexpr double kSame = 1e-6;
    std::vector<const Picture*> expected;
    double floor = starts.front() - kReach;
    for (const double start : starts) {
        const double earliest = std::max(floor, start - kReach);
        std::optional<double> begin;
        for (const Picture& picture : reference) {
            if (!begin && picture.start >= earliest - kSame) {
                begin = picture.start;
            }
            if (begin && picture.start < *begin + kLength - kSame) {
                expected.push_back(&picture);
            }
        }
        ASSERT_TRUE(begin.has_value());
        floor = *begin + kLength;
    }
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].pixels, expected[i]->pixels) << "the clip's picture at " << expected[i]->start;
    }
}

} // namespace
} // namespace korvel::media
