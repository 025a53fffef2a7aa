#include "media/GifFrameWriter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gif_lib.h>

namespace korvel::media {

namespace {

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Squared RGB distance. The results are just compared with each other, so no root is needed; the
// largest, 3 * 255 * 255 = 195075, fits an int. A fourth byte, as in RGBA pixels, is not read.
int Distance(const std::uint8_t* a, const std::uint8_t* b) {
    const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

int Farthest(const std::uint8_t* a, const std::uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Where the source has barely changed since a screen pixel was drawn (6 levels in any channel at
// most), that pixel stays even where the frame's own colour is closer, as long as it is within 6
// levels in each of the source: no further than a 255-colour palette with dithering strays from
// a picture anyway. What was drawn before then stays rather than shimmering as each frame's
// palette and dither pattern differ a little; a picture that really changes, however evenly (a
// fade), is drawn again.
constexpr int kStillChange = 6;
constexpr int kKeptError = 3 * 6 * 6;
// A clip's coding noise reaches further on single pixels, and costs the most bytes when every
// pixel it moves is drawn again: where the source around a pixel (kNoiseRadius pixels each way)
// has on average moved by no more than a still picture does (kNoiseMean levels in any channel)
// since it was drawn, the change is noise, not a fade or a motion, and the pixel stays up to
// kNoiseChange levels off what it was drawn for and within 8 levels a channel of the source.
constexpr int kNoiseRadius = 2;
constexpr int kNoiseMean = kStillChange;
constexpr int kNoiseChange = 12;
constexpr int kNoiseKeptError = 3 * 8 * 8;

// The GIF delay field is 16 bits wide, so a longer pause is cut to this.
constexpr int kMaxDelay = 65535;

} // namespace

bool GifFrameWriter::Keeps(const std::uint8_t* screen, const std::uint8_t* drawnFor,
                           const std::uint8_t* colour, const std::uint8_t* source, bool noise) {
    if (std::memcmp(screen, colour, 3) == 0) {
        return true;
    }
    const int kept = Distance(screen, source);
    if (kept <= Distance(colour, source)) {
        return true;
    }
    return noise ? kept <= kNoiseKeptError && Farthest(drawnFor, source) <= kNoiseChange
                 : kept <= kKeptError && Farthest(drawnFor, source) <= kStillChange;
}

void GifFrameWriter::SumChanges(const IndexedFrame& frame) {
    // Sums over the rectangle from the top left to each pixel (one row and column of zeros
    // before), of each channel's change and of the pixels counted: those on the screen that the
    // frame covers. They wrap around on a large picture; a window's sum, taken from them as
    // unsigned numbers, comes out right all the same.
    const std::size_t stride = std::size_t(m_nWidth) + 1;
    m_changeSums.assign(stride * (std::size_t(m_nHeight) + 1), {});
    for (int y = 0; y < m_nHeight; ++y) {
        std::array<std::uint32_t, 4> row{};
        for (int x = 0; x < m_nWidth; ++x) {
            const std::size_t p = std::size_t(y) * std::size_t(m_nWidth) + std::size_t(x);
            if (m_opaque[p] && frame.indices[p] != IndexedFrame::kTransparent) {
                const std::uint8_t* source = frame.source.pixels.data() + p * 4;
                const std::uint8_t* drawnFor = m_drawnFor.data() + p * 3;
                for (std::size_t c = 0; c < 3; ++c) {
                    row[c] += static_cast<std::uint32_t>(int(source[c]) - int(drawnFor[c]));
                }
                ++row[3];
            }
            const auto& above = m_changeSums[std::size_t(y) * stride + std::size_t(x) + 1];
            auto& sum = m_changeSums[(std::size_t(y) + 1) * stride + std::size_t(x) + 1];
            for (std::size_t c = 0; c < 4; ++c) {
                sum[c] = above[c] + row[c];
            }
        }
    }
}

bool GifFrameWriter::NoiseAt(int x, int y) const {
    const std::size_t stride = std::size_t(m_nWidth) + 1;
    const auto left = std::size_t(std::max(0, x - kNoiseRadius));
    const auto right = std::size_t(std::min(m_nWidth, x + kNoiseRadius + 1));
    const auto top = std::size_t(std::max(0, y - kNoiseRadius));
    const auto bottom = std::size_t(std::min(m_nHeight, y + kNoiseRadius + 1));
    const auto& a = m_changeSums[top * stride + left];
    const auto& b = m_changeSums[top * stride + right];
    const auto& c = m_changeSums[bottom * stride + left];
    const auto& d = m_changeSums[bottom * stride + right];
    const auto window = [&](std::size_t k) { return static_cast<std::int32_t>(d[k] - b[k] - c[k] + a[k]); };
    const std::int32_t count = window(3);
    if (count <= 0) {
        return false;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        if (std::abs(window(k)) > kNoiseMean * count) {
            return false;
        }
    }
    return true;
}

GifFrameWriter::GifFrameWriter(int width, int height)
    : m_nWidth(width), m_nHeight(height), m_screen(std::size_t(width) * std::size_t(height) * 3),
      m_drawnFor(m_screen.size()), m_opaque(std::size_t(width) * std::size_t(height)) {}

// Closes a stream that Finish() did not close. Closing still writes through Append(), which works
// here because m_bytes is destroyed after this body has run.
GifFrameWriter::~GifFrameWriter() {
    if (m_pGif) {
        int error = 0;
        EGifCloseFile(m_pGif, &error);
    }
}

// The write callback of giflib. UserData is the m_bytes pointer given to EGifOpen; a return value
// equal to the size tells giflib that the whole block was taken.
int GifFrameWriter::Append(GifFileType* gif, const std::uint8_t* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

MediaStatus GifFrameWriter::Open() {
    int error = 0;
    m_pGif = EGifOpen(&m_bytes, &GifFrameWriter::Append, &error);
    if (!m_pGif) {
        return MediaFailure(MediaError::Internal, "the GIF could not be written");
    }
    // Extension blocks belong to GIF89, and the version is written together with the screen
    // descriptor, so it has to be set before that call. The descriptor gets no global colour
    // table, since Write() gives one to each frame.
    EGifSetGifVersion(m_pGif, true);
    if (EGifPutScreenDesc(m_pGif, m_nWidth, m_nHeight, 8, 0, nullptr) != GIF_OK) {
        return MediaFailure(MediaError::Internal, "the GIF could not be written");
    }
    // Loop forever: the NETSCAPE2.0 block with a loop count of 0.
    static const std::uint8_t kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const std::uint8_t kLoop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(m_pGif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(m_pGif, sizeof kApplication, kApplication) != GIF_OK ||
        EGifPutExtensionBlock(m_pGif, sizeof kLoop, kLoop) != GIF_OK ||
        EGifPutExtensionTrailer(m_pGif) != GIF_OK) {
        return MediaFailure(MediaError::Internal, "the GIF could not be written");
    }
    return {};
}

MediaStatus GifFrameWriter::Add(IndexedFrame frame, int position) {
    // Write() indexes this frame, the next one and the screen buffers with the same pixel number
    // and checks no bounds, so all of them must have the size given to the constructor.
    if (frame.source.width != m_nWidth || frame.source.height != m_nHeight ||
        frame.indices.size() != std::size_t(m_nWidth) * std::size_t(m_nHeight)) {
        return MediaFailure(MediaError::Internal, "a frame of the wrong size");
    }
    if (!m_pGif) {
        if (MediaStatus status = Open(); !status) {
            return status;
        }
    }
    if (m_pending) {
        // A frame lasts until the next one starts: positions 10 and 14 give a delay of 4. Equal or
        // descending positions give 1, never 0 or less.
        const int delay = std::clamp(position - m_nPendingPosition, 1, kMaxDelay);
        if (MediaStatus status = Write(*m_pending, delay, &frame); !status) {
            return status;
        }
    }
    // The move comes after Write(), which still reads the new frame through the pointer. If that
    // write fails, the earlier frame stays pending and the new one is dropped.
    m_pending = std::move(frame);
    m_nPendingPosition = position;
    return {};
}

MediaResult<std::vector<std::uint8_t>> GifFrameWriter::Finish(int end) {
    if (!m_pending) {
        return MediaFailure(MediaError::NoFrames);
    }
    // No frame follows the last one, so nothing has to be cleared for it and only its end time is
    // needed. Once it is written the pending slot is emptied, and a second Finish() then reports
    // NoFrames.
    const int delay = std::clamp(end - m_nPendingPosition, 1, kMaxDelay);
    if (MediaStatus status = Write(*m_pending, delay, nullptr); !status) {
        return status.failure();
    }
    m_pending.reset();
    int error = 0;
    const int rc = EGifCloseFile(m_pGif, &error);
    // Cleared before the result is checked, so that the destructor does not close the same stream
    // again after a failure.
    m_pGif = nullptr;
    if (rc != GIF_OK) {
        return MediaFailure(MediaError::Internal, "the GIF could not be written");
    }
    return std::move(m_bytes);
}

MediaStatus GifFrameWriter::Write(const IndexedFrame& frame, int delay, const IndexedFrame* next) {
    const std::size_t count = frame.indices.size();
    // Codes name the frame's palette entries until the rectangle is known; kKept marks a pixel
    // left as the screen shows it.
    constexpr std::uint8_t kKept = IndexedFrame::kTransparent;
    m_codes.resize(count);
    int left = m_nWidth, top = m_nHeight, right = -1, bottom = -1;
    bool clears = false;
    SumChanges(frame);
    for (int y = 0; y < m_nHeight; ++y) {
        for (int x = 0; x < m_nWidth; ++x) {
            const std::size_t p = std::size_t(y) * std::size_t(m_nWidth) + std::size_t(x);
            const std::uint8_t index = frame.indices[p];
            std::uint8_t code = kKept;
            bool opaqueAfter = m_opaque[p] != 0;
            if (index != IndexedFrame::kTransparent) {
                if (!m_opaque[p] ||
                    !Keeps(m_screen.data() + p * 3, m_drawnFor.data() + p * 3, frame.palette[index].data(),
                           frame.source.pixels.data() + p * 4, NoiseAt(x, y))) {
                    code = index;
                }
                opaqueAfter = true;
            } else {
                m_bTransparent = true;
            }
            // A pixel that shows now and is transparent in the next frame: this frame must be
            // cleared away after it is shown, over a rectangle that covers the pixel.
            const bool clear = next && opaqueAfter && next->indices[p] == IndexedFrame::kTransparent;
            clears = clears || clear;
            m_codes[p] = code;
            if (code != kKept || clear) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        // Nothing changes: one kept pixel, since a GIF frame cannot be empty.
        left = top = right = bottom = 0;
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;

    // The frame's colour table holds only the colours its rectangle uses, in the palette's
    // order, and the transparent entry after them (every frame has one, as readers that look for
    // the animation's transparency in any frame expect): a small change costs a small table and
    // fewer bits a pixel.
    std::array<int, 256> entry{};
    entry.fill(-1);
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = m_codes.data() + std::size_t(y) * std::size_t(m_nWidth);
        for (int x = left; x <= right; ++x) {
            if (row[x] != kKept) {
                entry[row[x]] = 0;
            }
        }
    }
    int used = 0;
    for (int& e : entry) {
        if (e == 0) {
            e = used++;
        }
    }
    const int transparent = used;
    entry[kKept] = transparent;
    int tableSize = 2;
    while (tableSize < used + 1) {
        tableSize *= 2;
    }
    const std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(tableSize, nullptr));
    if (!map) {
        return MediaFailure(MediaError::Internal, "out of memory");
    }
    for (std::size_t i = 0; i < frame.palette.size() && i < kKept; ++i) {
        if (entry[i] >= 0) {
            map->Colors[entry[i]] = {frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
        }
    }
    m_row.resize(std::size_t(width));

    GraphicsControlBlock control{};
    control.DisposalMode = clears ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = transparent;
    std::uint8_t extension[4];
    const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
    if (EGifPutExtension(m_pGif, GRAPHICS_EXT_FUNC_CODE, length, extension) != GIF_OK ||
        EGifPutImageDesc(m_pGif, left, top, width, height, false, map.get()) != GIF_OK) {
        return MediaFailure(MediaError::Internal, "the GIF could not be written");
    }
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = m_codes.data() + std::size_t(y) * std::size_t(m_nWidth) + std::size_t(left);
        for (int x = 0; x < width; ++x) {
            m_row[std::size_t(x)] = static_cast<std::uint8_t>(entry[row[x]]);
        }
        if (EGifPutLine(m_pGif, m_row.data(), width) != GIF_OK) {
            return MediaFailure(MediaError::Internal, "the GIF could not be written");
        }
    }

    // The screen after the frame, and after its disposal.
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const std::size_t p = std::size_t(y) * std::size_t(m_nWidth) + std::size_t(x);
            if (clears) {
                m_opaque[p] = 0;
            } else if (m_codes[p] != kKept) {
                std::memcpy(m_screen.data() + p * 3, frame.palette[m_codes[p]].data(), 3);
                std::memcpy(m_drawnFor.data() + p * 3, frame.source.pixels.data() + p * 4, 3);
                m_opaque[p] = 1;
            }
        }
    }
    ++m_nFrames;
    m_frameEnds.push_back(m_bytes.size());
    return {};
}

} // namespace korvel::media
