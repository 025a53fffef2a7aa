#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvel::bench {

/// A 480 x 360 animation of full-screen noise frames (16 colours, 50 ms each) with as many frames
/// as make at least @p bytes of GIF data.
std::vector<std::uint8_t> NoiseAnimation(std::size_t bytes);

/// Writes a gesture package holding @p animation, a small button and a short sound; aborts when
/// it cannot (a benchmark without its input measures nothing).
void WritePackage(const std::filesystem::path& path, std::vector<std::uint8_t> animation);

} // namespace korvel::bench
