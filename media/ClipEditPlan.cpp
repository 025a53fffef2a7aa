/*
 * Checks a requested edit against what is known of the clip and turns it into a plan, then does
 * the arithmetic of carrying it out. Make() comes first: it rejects values outside the clip and
 * records span, speed, direction and crop. RenderFor() uses that crop to scale the whole picture
 * and place the cut in it. Order(), Cut() and DrawOver() are independent of the plan's state and
 * work on frames and pixels passed in.
 */
#include "media/ClipEditPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/AnimationReport.h"

namespace korvel::media {

namespace {

std::string Seconds(double value) {
    return AnimationReport::Number(value) + " s";
}

} // namespace

CropBox ClipEditPlan::CentredBox(int width, int height, Aspect aspect) {
    CropBox box;
    // Cross-multiplied in 64 bits, which avoids both division and overflow. A picture wider than
    // the aspect keeps its full height: 1920 x 1080 at 9:16 gives 607.5, rounded to 608 wide, with
    // x = (1920 - 608) / 2 = 656.
    if (std::int64_t{width} * aspect.down >= std::int64_t{height} * aspect.across) {
        box.height = height;
        box.width = std::clamp(static_cast<int>(std::lround(double(height) * aspect.across / aspect.down)), 1,
                               std::max(width, 1));
    } else {
        box.width = width;
        box.height = std::clamp(static_cast<int>(std::lround(double(width) * aspect.down / aspect.across)), 1,
                                std::max(height, 1));
    }
    box.x = (width - box.width) / 2;
    box.y = (height - box.height) / 2;
    return box;
}

MediaResult<ClipEditPlan> ClipEditPlan::Make(const ClipEdit& edit, double maxSeconds,
                                             const FrameSourceInfo& info) {
    ClipEditPlan plan;
    const auto outside = [](const std::string& detail) {
        return MediaFailure(MediaError::EditOutside, detail);
    };
    // NaN compares false with everything, so the range tests alone would let it through.
    if (!std::isfinite(edit.speed) || edit.speed < ClipEdit::kMinSpeed || edit.speed > ClipEdit::kMaxSpeed) {
        return outside("speed must be from " + AnimationReport::Number(ClipEdit::kMinSpeed) + " to " +
                       AnimationReport::Number(ClipEdit::kMaxSpeed));
    }
    // 0 stands for an unknown length; the checks against the clip's end are then skipped.
    const double length = info.seconds > 0 ? info.seconds : 0;
    const std::string within = length > 0 ? " (the clip is " + Seconds(length) + " long)" : std::string();
    if (!std::isfinite(edit.start) || edit.start < 0 || (length > 0 && edit.start >= length)) {
        return outside("start must be at least 0 and before the clip's end" + within);
    }
    // The default end is not compared with the clip's length, so the planned span may reach past
    // it.
    double end = edit.start + maxSeconds;
    if (edit.end) {
        // The stated length may be a picture short of the last picture's end.
        const double slack = info.frameRate > 0 ? 1 / info.frameRate : 0.1;
        if (!std::isfinite(*edit.end) || *edit.end <= edit.start) {
            return outside("end must be after the start (" + Seconds(edit.start) + ")");
        }
        if (length > 0 && *edit.end > length + slack) {
            return outside("end must be at most the clip's end" + within);
        }
        end = *edit.end;
    }
    plan.m_dStart = edit.start;
    plan.m_dLength = end - edit.start;
    plan.m_dSpeed = edit.speed;
    plan.m_bReverse = edit.reverse;
    plan.m_bBoomerang = edit.boomerang;
    plan.m_nWidth = info.width;
    plan.m_nHeight = info.height;
    std::optional<CropBox> box;
    if (edit.crop) {
        const CropBox& c = *edit.crop;
        // Subtracting the box's size from the picture's avoids the overflow that adding a large x
        // and width could cause.
        if (c.width <= 0 || c.height <= 0 || c.x < 0 || c.y < 0 || c.x > info.width - c.width ||
            c.y > info.height - c.height) {
            return outside("crop must lie within the picture, " + std::to_string(info.width) + " x " +
                           std::to_string(info.height));
        }
        box = c;
    } else if (edit.aspect) {
        if (edit.aspect->across <= 0 || edit.aspect->down <= 0 || edit.aspect->across > 100 ||
            edit.aspect->down > 100) {
            return outside("aspect must be two whole numbers from 1 to 100");
        }
        box = CentredBox(info.width, info.height, *edit.aspect);
    }
    // A box covering the whole picture is dropped, so RenderFor() takes its uncropped path.
    if (box && !(box->x == 0 && box->y == 0 && box->width == info.width && box->height == info.height)) {
        plan.m_crop = box;
    }
    return plan;
}

// Gives the size to scale the whole picture to, and where the width x height cut lies in it. A 960
// x 540 crop at (480, 270) of a 1920 x 1080 clip, stored at 480 x 270, scales by 0.5: render at
// 960 x 540, cut at (240, 135).
ClipEditPlan::Render ClipEditPlan::RenderFor(int width, int height) const {
    if (!m_crop) {
        return {width, height, 0, 0};
    }
    const double sx = double(width) / m_crop->width;
    const double sy = double(height) / m_crop->height;
    Render render;
    // Rounding must not leave the render smaller than the cut; this also keeps the upper bounds of
    // the clamps below from going negative.
    render.renderWidth = std::max(width, static_cast<int>(std::lround(m_nWidth * sx)));
    render.renderHeight = std::max(height, static_cast<int>(std::lround(m_nHeight * sy)));
    render.left = std::clamp(static_cast<int>(std::lround(m_crop->x * sx)), 0, render.renderWidth - width);
    render.top = std::clamp(static_cast<int>(std::lround(m_crop->y * sy)), 0, render.renderHeight - height);
    return render;
}

// Lists frame indices in playing order, then lays them end to end from 0, each keeping its own
// duration. Positions 0, 10, 20, 30 with end 40 and boomerang give frames 0, 1, 2, 3, 2, 1 and a
// playedEnd of 60; reversed as well, they give 3, 2, 1, 0, 1, 2. With one or two frames boomerang
// adds nothing.
std::vector<ClipEditPlan::Placed> ClipEditPlan::Order(std::span<const int> positions, int end, bool reverse,
                                                      bool boomerang, int& playedEnd) {
    const int n = static_cast<int>(positions.size());
    std::vector<int> order;
    order.reserve(boomerang ? 2 * positions.size() : positions.size());
    for (int i = 0; i < n; ++i) {
        order.push_back(reverse ? n - 1 - i : i);
    }
    if (boomerang) {
        // Back again without the frame it turns at nor the one the loop starts with.
        for (int i = n - 2; i >= 1; --i) {
            order.push_back(reverse ? n - 1 - i : i);
        }
    }
    const auto lasts = [&](int index) {
        // The last frame has no successor, so it lasts until end.
        return (index + 1 < n ? positions[index + 1] : end) - positions[index];
    };
    std::vector<Placed> placed;
    placed.reserve(order.size());
    int position = 0;
    for (const int index : order) {
        placed.push_back({index, position});
        position += lasts(index);
    }
    playedEnd = position;
    return placed;
}

// Copies row by row without checking bounds: the box must lie inside the picture.
RgbaImage ClipEditPlan::Cut(const RgbaImage& picture, int left, int top, int width, int height) {
    RgbaImage cut(width, height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(cut.at(0, y), picture.at(left, top + y), cut.stride());
    }
    return cut;
}

// Blends the overlay over the picture with straight, not premultiplied, alpha. An overlay of
// another size is ignored.
void ClipEditPlan::DrawOver(RgbaImage& picture, const RgbaImage& overlay) {
    if (overlay.width != picture.width || overlay.height != picture.height) {
        return;
    }
    const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
    std::uint8_t* dst = picture.pixels.data();
    const std::uint8_t* src = overlay.pixels.data();
    for (std::size_t i = 0; i < count; ++i, dst += 4, src += 4) {
        const int a = src[3];
        if (a == 0) {
            continue;
        }
        // What the picture still contributes beneath the overlay. White at alpha 128 over opaque
        // black gives below = 127, outA = 255 and a colour of 128.
        const int below = dst[3] * (255 - a) / 255;
        const int outA = a + below;
        for (int c = 0; c < 3; ++c) {
            // outA is at least a, which is not 0 here, so the division is defined; adding outA / 2
            // rounds to nearest.
            dst[c] = static_cast<std::uint8_t>((src[c] * a + dst[c] * below + outA / 2) / outA);
        }
        dst[3] = static_cast<std::uint8_t>(outA);
    }
}

} // namespace korvel::media
