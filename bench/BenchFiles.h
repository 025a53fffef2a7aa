#pragma once

#include <chrono>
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

} // namespace korvel::bench
