#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel::media {

/// A picture of 8-bit red, green, blue and alpha bytes, rows top to bottom with no padding;
/// colours are not premultiplied.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 4) {}

    std::size_t stride() const { return std::size_t(width) * 4; }
    std::uint8_t* at(int x, int y) {
        return pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
    const std::uint8_t* at(int x, int y) const {
        return pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
};

} // namespace korvel::media
