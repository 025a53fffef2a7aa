#pragma once

#include <filesystem>
#include <optional>

#include "media/AnimationImporter.h"
#include "media/AudioImporter.h"
#include "media/MediaProbe.h"

namespace korvel::media {

/// What the media module gives the program and the tool. The importer links FFmpeg and its
/// codec libraries, well over a hundred of them, so it is a module of its own, loaded when the
/// first clip or sound is looked at (editor/MediaLibrary), instead of at every start. The
/// module's own uses of the core library are the program's, so there is one thread pool.
struct MediaModuleApi {
    int version;
    /// The kind of the file at the path; nothing when it cannot be opened or read.
    std::optional<MediaKind> (*probeKind)(const std::filesystem::path& path);
    MediaResult<AnimationImport> (*importAnimation)(const std::filesystem::path& path,
                                                    const AnimationOptions& options,
                                                    const ImportProgress& progress);
    MediaResult<AudioImport> (*importAudio)(const std::filesystem::path& path,
                                            const AudioImportOptions& options, const AudioProgress& progress);
};

/// Raised whenever MediaModuleApi changes, so a module of another build is refused.
inline constexpr int kMediaModuleVersion = 1;

/// The module's one exported function, looked up by this name.
inline constexpr const char* kMediaModuleEntry = "korvel_media_module_api";

} // namespace korvel::media
