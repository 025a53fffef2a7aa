/*
 * Fills the function table through which the program reaches the media importers. Each function in
 * the unnamed namespace is a thin adapter: it gives a plain function with exactly the signature
 * the table wants and passes the call on to the class that does the work. The single exported
 * function hands out the address of that table.
 */
#include "media/MediaModule.h"

#include "media/ClipPreviewSource.h"

namespace korvel::media {

namespace {

// Drops the reason for a failure. Nothing means the file could not be opened or probed; a file
// that was read but not recognised still gives MediaKind::Unknown.
std::optional<MediaKind> ProbeKind(const std::filesystem::path& path) {
    const auto source = MediaSource::OpenFile(path);
    if (!source) {
        return std::nullopt;
    }
    const auto info = MediaProbe::Probe(*source);
    if (!info) {
        return std::nullopt;
    }
    return info->kind;
}

MediaResult<AnimationImport> ImportAnimation(const std::filesystem::path& path,
                                             const AnimationOptions& options,
                                             const ImportProgress& progress) {
    return AnimationImporter::Import(path, options, progress);
}

MediaResult<AudioImport> ImportAudio(const std::filesystem::path& path, const AudioImportOptions& options,
                                     const AudioProgress& progress) {
    return AudioImporter::Import(path, options, progress);
}

MediaResult<FirstPicture> FirstPictureOfBytes(std::span<const std::uint8_t> bytes, int maxSide) {
    // FromBytes keeps only a view, so the bytes must outlive this call.
    return AnimationImporter::FirstPictureOf(MediaSource::FromBytes(bytes), maxSide);
}

MediaResult<FirstPicture> PictureAtTime(const std::filesystem::path& path, double seconds, int maxSide) {
    return MediaSource::OnFile(path, [&](const MediaSource& source) {
        return AnimationImporter::PictureAt(source, seconds, maxSide);
    });
}

MediaResult<std::unique_ptr<ClipPreview>> OpenPreview(const std::filesystem::path& path) {
    return MediaSource::OnFile(path,
                               [](const MediaSource& source) { return ClipPreviewSource::Open(source); });
}

MediaResult<AnimationEstimate> EstimateAnimation(const std::filesystem::path& path,
                                                 const AnimationOptions& options,
                                                 const ImportProgress& progress) {
    return AnimationImporter::Estimate(path, options, progress);
}

MediaResult<ShapedSound> ShapeSound(std::span<const std::uint8_t> wav, const SoundSpan& pictures,
                                    const SoundShape& shape) {
    return SoundShaper::Apply(wav, pictures, shape);
}

// Filled by position: the order must follow the fields of MediaModuleApi. A change to that struct
// needs a new entry here and a higher kMediaModuleVersion.
constexpr MediaModuleApi kApi{kMediaModuleVersion, ProbeKind,           ImportAnimation,
                              ImportAudio,         FirstPictureOfBytes, PictureAtTime,
                              OpenPreview,         EstimateAnimation,   ShapeSound};

} // namespace

} // namespace korvel::media

// C linkage keeps the symbol's name unmangled, so it matches kMediaModuleEntry, and default
// visibility exports it even when the build hides symbols. The table has static storage: the
// pointer needs no freeing but is valid only while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const korvel::media::MediaModuleApi*
korvel_media_module_api() {
    return &korvel::media::kApi;
}
