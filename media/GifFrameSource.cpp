#include "media/GifFrameSource.h"

#include <algorithm>
#include <cstring>

#include <gif_lib.h>

#include "picture/GifFormat.h"
#include "picture/GifStream.h"

namespace korvel::media {

namespace {

// GIF layout, as far as it matters here (giflib parses it; GifStream walks it for Inspect):
//   header       "GIF87a" | "GIF89a"
//   screen       width u16le, height u16le, flags (bit 7: global table, bits 0-2: its size
//                2^(n+1)), background index, aspect; then the global table, 3 bytes a colour
//   records      '!' extension: label, sub-blocks (length byte, data), 0
//                    label 0xF9, the graphic control: flags (bits 2-4: disposal, bit 0:
//                    transparent index given), delay u16le, transparent index
//                    label 0x01, plain text: a rendering block that draws nothing here
//                ',' image: left, top, width, height u16le, flags (bit 7: local table, bit 6:
//                    interlaced, bits 0-2: table size), local table, LZW code size, sub-blocks
//                ';' trailer

constexpr int kNoTransparency = -1;

} // namespace

int GifFrameSource::Read(GifFileType* gif, std::uint8_t* buffer, int length) {
    auto* self = static_cast<GifFrameSource*>(gif->UserData);
    if (length <= 0) {
        return 0;
    }
    const std::size_t count =
        std::min(self->m_bytes.size() - self->m_nOffset, static_cast<std::size_t>(length));
    if (count > 0) {
        std::memcpy(buffer, self->m_bytes.data() + self->m_nOffset, count);
        self->m_nOffset += count;
    }
    return static_cast<int>(count);
}

MediaResult<FrameSourceInfo> GifFrameSource::Inspect(std::span<const std::uint8_t> bytes) {
    GifStream stream(bytes);
    if (!HasGifSignature(bytes) || !stream.HasHeader()) {
        return MediaFailure(MediaError::DecodeFailed, "not a readable GIF file");
    }
    FrameSourceInfo info;
    info.width = info.storedWidth = stream.ScreenWidth();
    info.height = info.storedHeight = stream.ScreenHeight();
    info.codec = "gif";
    info.container = "gif";
    info.alpha = true; // a frame's transparent index, or a cleared area, shows through
    std::uint64_t hundredths = 0;
    stream.RewindToFirstBlock();
    GifFrameInfo frame;
    while (stream.LocateFrame(frame)) {
        ++info.pictures;
        hundredths += GifFrameInfo::ShownDelay(frame.delay);
    }
    info.seconds = static_cast<double>(hundredths) / 100;
    return info;
}

MediaResult<std::unique_ptr<FrameSource>>
GifFrameSource::Open(const MediaSource& source, const DecodeLimits& limits, const std::atomic<bool>* cancel) {
    auto bytes = source.ReadAll(limits.maxInMemoryBytes);
    if (!bytes) {
        return bytes.failure();
    }
    std::unique_ptr<GifFrameSource> gif(new GifFrameSource());
    gif->m_bytes = std::move(*bytes);
    gif->m_pCancel = cancel;
    auto info = Inspect(gif->m_bytes);
    if (!info) {
        return info.failure();
    }
    gif->m_info = *info;
    if (info->width <= 0 || info->height <= 0 || info->pictures == 0) {
        return MediaFailure(MediaError::NoFrames);
    }
    // The canvas is made at once: check its size first.
    const std::int64_t pixels = std::int64_t{info->width} * info->height;
    if (info->width > limits.maxSide || info->height > limits.maxSide || pixels > limits.maxPixels) {
        return MediaFailure(MediaError::TooLarge,
                            std::to_string(info->width) + " x " + std::to_string(info->height));
    }
    int error = 0;
    gif->m_pGif = DGifOpen(gif.get(), &GifFrameSource::Read, &error);
    if (!gif->m_pGif) {
        return MediaFailure(MediaError::DecodeFailed, GifErrorString(error));
    }
    gif->m_canvas = RgbaImage(info->width, info->height); // transparent
    if (MediaStatus frames = FrameScaler::AllocateRgba(gif->m_frames, info->width, info->height); !frames) {
        return frames.failure();
    }
    return std::unique_ptr<FrameSource>(std::move(gif));
}

GifFrameSource::~GifFrameSource() {
    if (m_pGif) {
        int error = 0;
        DGifCloseFile(m_pGif, &error);
    }
    av_frame_free(&m_frames[0]);
    av_frame_free(&m_frames[1]);
}

void GifFrameSource::DisposePrevious() {
    const Area& area = m_previousArea;
    if (m_nPreviousDisposal == DISPOSE_BACKGROUND) {
        for (int y = area.top; y < area.top + area.height; ++y) {
            std::memset(m_canvas.at(area.left, y), 0, std::size_t(area.width) * 4);
        }
    } else if (m_nPreviousDisposal == DISPOSE_PREVIOUS && m_saved.width == area.width &&
               m_saved.height == area.height) {
        for (int y = 0; y < area.height; ++y) {
            std::memcpy(m_canvas.at(area.left, area.top + y), m_saved.at(0, y), m_saved.stride());
        }
    }
    m_nPreviousDisposal = 0;
    m_saved = {};
}

bool GifFrameSource::DrawImage(const Control& control) {
    const GifImageDesc& desc = m_pGif->Image;
    const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : m_pGif->SColorMap;
    if (desc.Width <= 0 || desc.Height <= 0) {
        return false;
    }
    // The frame's area on the screen; pixels beyond the screen are not drawn, as in the player.
    Area area;
    area.left = std::clamp(desc.Left, 0, m_info.width);
    area.top = std::clamp(desc.Top, 0, m_info.height);
    area.width = std::clamp(desc.Left + desc.Width, 0, m_info.width) - area.left;
    area.height = std::clamp(desc.Top + desc.Height, 0, m_info.height) - area.top;
    // A frame off the screen covers nothing, so there is nothing to save (nor, later, to put back).
    if (control.disposal == DISPOSE_PREVIOUS && area.width > 0 && area.height > 0) {
        m_saved = RgbaImage(area.width, area.height);
        for (int y = 0; y < area.height; ++y) {
            std::memcpy(m_saved.at(0, y), m_canvas.at(area.left, area.top + y), m_saved.stride());
        }
    }
    m_nPreviousDisposal = control.disposal;
    m_previousArea = area;

    // A frame without a colour table draws nothing (the player cannot decode it); indices past
    // the table's end and the transparent one leave the canvas as it is.
    const int count = colours != nullptr && colours->Colors != nullptr ? colours->ColorCount : 0;
    if (count == 0) {
        m_bDamaged = true;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
    for (int n = 0; n < desc.Height; ++n) {
        if (DGifGetLine(m_pGif, line.data(), desc.Width) == GIF_ERROR) {
            return false;
        }
        const int y = desc.Top + (desc.Interlace ? GifInterlacedRow(n, desc.Height) : n);
        if (y < area.top || y >= area.top + area.height) {
            continue;
        }
        for (int x = area.left; x < area.left + area.width; ++x) {
            const int index = line[static_cast<std::size_t>(x - desc.Left)];
            if (index == control.transparent || index >= count) {
                continue;
            }
            const GifColorType& colour = colours->Colors[index];
            std::uint8_t* px = m_canvas.at(x, y);
            px[0] = colour.Red;
            px[1] = colour.Green;
            px[2] = colour.Blue;
            px[3] = 255;
        }
    }
    return true;
}

void GifFrameSource::Finish(int slot, const Control& control, double& start) {
    start = m_dEnd;
    m_dEnd += GifFrameInfo::ShownDelay(control.delay) / 100.0;
    AVFrame* frame = m_frames[slot & 1];
    for (int y = 0; y < m_info.height; ++y) {
        std::memcpy(frame->data[0] + std::size_t(y) * std::size_t(frame->linesize[0]), m_canvas.at(0, y),
                    m_canvas.stride());
    }
}

MediaResult<bool> GifFrameSource::Decode(int slot, double& start) {
    Control control{GifFrameInfo::kNoControlExtension, 0, kNoTransparency};
    while (!m_bEnded) {
        if (m_pCancel && m_pCancel->load()) {
            return MediaFailure(MediaError::Cancelled);
        }
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(m_pGif, &record) == GIF_ERROR) {
            break;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            m_bEnded = true;
            return false;
        }
        bool picture = false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(m_pGif, &code, &block) == GIF_ERROR) {
                break;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                    control = {static_cast<std::uint32_t>(std::max(gcb.DelayTime, 0)), gcb.DisposalMode,
                               gcb.TransparentColor};
                }
            }
            bool damaged = false;
            while (block != nullptr) {
                if (DGifGetExtensionNext(m_pGif, &block) == GIF_ERROR) {
                    damaged = true;
                    break;
                }
            }
            if (damaged) {
                break;
            }
            // Plain text is a frame of its own that the player draws nothing for.
            if (code == PLAINTEXT_EXT_FUNC_CODE) {
                DisposePrevious();
                m_nPreviousDisposal = control.disposal;
                m_previousArea = {};
                picture = true;
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(m_pGif) == GIF_ERROR) {
                break;
            }
            DisposePrevious();
            if (!DrawImage(control)) {
                break;
            }
            picture = true;
        } else {
            break;
        }
        if (picture) {
            Finish(slot, control, start);
            return true;
        }
    }
    // Damaged data ends the animation; the pictures before it stand.
    if (!m_bEnded) {
        m_bDamaged = true;
        m_bEnded = true;
    }
    return false;
}

MediaStatus GifFrameSource::Render(int slot, int width, int height, RgbaImage& out) {
    return m_scaler.Scale(*m_frames[slot & 1], width, height, out);
}

} // namespace korvel::media
