#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "media/AnimationImporter.h"
#include "media/AudioImporter.h"
#include "media/ClipPreview.h"
#include "media/MediaProbe.h"
#include "media/SoundShaper.h"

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
    /// The first picture of the clip or animated picture in the bytes (borrowed for the call), at
    /// most the given pixels on its longer side: what a button picture that is one shows.
    MediaResult<FirstPicture> (*firstPicture)(std::span<const std::uint8_t> bytes, int maxSide);
    /// The picture showing the given seconds into the clip or animated picture at the path,
    /// upright, at most the given pixels on its longer side (AnimationImporter::PictureAt).
    MediaResult<FirstPicture> (*pictureAt)(const std::filesystem::path& path, double seconds, int maxSide);
    /// The clip or animated picture at the path opened for the editor's preview.
    MediaResult<std::unique_ptr<ClipPreview>> (*openPreview)(const std::filesystem::path& path);
    /// What importAnimation would store for the options, from a trial encoding of a sample of
    /// the span (AnimationImporter::Estimate); the progress answering false cancels it.
    MediaResult<AnimationEstimate> (*estimateAnimation)(const std::filesystem::path& path,
                                                        const AnimationOptions& options,
                                                        const ImportProgress& progress);
    /// The 16-bit PCM WAV in the bytes (borrowed for the call) cut to the pictures' span and
    /// shaped (SoundShaper::Apply): what the editor plays and measures for its sound controls.
    MediaResult<ShapedSound> (*shapeSound)(std::span<const std::uint8_t> wav, const SoundSpan& pictures,
                                           const SoundShape& shape);
};

/// Raised whenever MediaModuleApi changes, so a module of another build is refused.
inline constexpr int kMediaModuleVersion = 7;

/// The module's one exported function, looked up by this name.
inline constexpr const char* kMediaModuleEntry = "korvel_media_module_api";

} // namespace korvel::media
