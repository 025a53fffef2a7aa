#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/ImportSettings.h"
#include "gesture/GesturePart.h"
#include "media/AnimationReport.h"
#include "media/AudioReport.h"
#include "media/MediaError.h"
#include "widgets/PickedFile.h"

namespace korvel {

/// A picked file converted for its part: the GIF or WAV made of it, or the reason there is none.
struct PartConversion {
    PickedFile file;        ///< the part's bytes, or the problem (the path is the file picked)
    bool converted = false; ///< the bytes were made by a conversion, not taken as picked
    bool cancelled = false; ///< the caller cancelled; the file carries a problem and no bytes
    /// Taken as it is and left unread (PartConverter::Keep::ByName): the part is the file at
    /// file.path, whose bytes are not held.
    bool byName = false;
    std::optional<media::AnimationReport> animation;
    std::optional<media::AudioReport> sound;
    /// Why the importer failed, when it did.
    std::optional<media::MediaFailure> failure;

    explicit operator bool() const { return static_cast<bool>(file); }
    /// What the conversion changed, one phrase a line; empty for a file taken as picked.
    std::vector<std::string> Changes() const;
};

/// The step that turns clips, animated pictures and sounds in other encodings into the GIF and
/// the 16-bit PCM WAV a gesture stores. It decides by the file's content (and, for a file of no
/// known content, by a clip's or sound's name): GIFs, still pictures and WAVs in any encoding
/// are not converted but taken as picked, as is anything else picked as the sound (Convert
/// itself makes a WAV of another encoding into 16-bit PCM, for `korvel convert`). Convert touches
/// nothing of the windows, so it can run off the window thread.
class PartConverter {
public:
    /// Told how far a conversion is (0 to 1); answers false to cancel it.
    using Progress = std::function<bool(double fraction)>;

    /// How Convert hands back a file taken as it is: read, or only named, for a caller that
    /// copies it as a stream.
    enum class Keep { Read, ByName };

    /// Whether the file at @p path, picked as @p part, is converted rather than taken as it is.
    /// A file that cannot be opened is not: reading it gives the usual message. A GIF goes to
    /// Convert only when @p settings give bounds it is held to; Convert then answers whether it
    /// is beyond them (converted) or within (taken as picked).
    static bool NeedsConversion(GesturePart part, const std::filesystem::path& path,
                                const ImportSettings& settings = {});
    /// Converts the file at @p path for @p part (Animation or Sound). A failure names the file
    /// and gives the importer's reason.
    static PartConversion Convert(GesturePart part, const std::filesystem::path& path,
                                  const ImportSettings& settings, const Progress& progress = {},
                                  Keep keep = Keep::Read);
    /// Reads the file at @p path to be @p part as it is, unconverted: for the sound only a WAV
    /// the program's player plays (CheckPlayable), so that what is stored plays.
    static PickedFile ReadAsIs(GesturePart part, const std::filesystem::path& path);
    /// Whether the WAV at @p path can be stored as the sound as it is; when not, why: the
    /// player's reason (SoundPlayer::CheckFile), without reading the whole file. A success also
    /// when there is no player to ask (SDL is missing), or when it cannot be opened (reading it
    /// says why).
    static Status<PickProblem> CheckPlayable(const std::filesystem::path& path);
    /// Whether @p path's name is one of a clip, an animated picture or a sound the importer
    /// converts (MediaKinds).
    static bool HasMediaName(const std::filesystem::path& path);
};

} // namespace korvel
