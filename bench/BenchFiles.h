#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace korvel::bench {

/// A folder of this run's own for the clips a benchmark makes, named after @p name and the
/// process; made on first use.
inline std::filesystem::path RunFolder(const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvel-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

/// Runs @p command through the shell; true when it ends well.
inline bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

/// @p duration in milliseconds.
inline double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// x264 as a phone or a camera writes it: a key picture every 2 s, B-frames.
inline constexpr const char* kX264 = "-c:v libx264 -preset veryfast -crf 23 -g 60 -pix_fmt yuv420p";

/// What FFmpeg's command line is given to make the 12 s 1080 x 1920 phone clip at 30 a second.
inline std::string PhoneClipCommand() {
    return std::string("-f lavfi -i testsrc2=s=1080x1920:r=30 -t 12 ") + kX264;
}

/// @p name in @p dir, made by FFmpeg's command line from @p command when it is not there yet;
/// the program ends when it cannot be made.
inline std::filesystem::path MadeClip(const std::filesystem::path& dir, const std::string& name,
                                      const std::string& command) {
    const std::filesystem::path out = dir / name;
    if (!std::filesystem::exists(out) &&
        !RunCommand("ffmpeg -v error -y " + command + " '" + out.string() + "'")) {
        std::fprintf(stderr, "ffmpeg could not make %s\n", name.c_str());
        std::exit(1);
    }
    return out;
}

} // namespace korvel::bench
