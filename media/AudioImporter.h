#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "media/AudioReport.h"
#include "media/MediaResult.h"
#include "media/MediaSource.h"
#include "media/SoundEdit.h"
#include "media/SoundShape.h"

namespace korvel::media {

struct AudioImportOptions {
    /// The longest sound kept, in seconds of playing time; a longer one is cut there (and the
    /// report says so). This also bounds the memory a conversion holds.
    double maxSeconds = 600;
    /// A file that ends early (cut off while copying, say) gives the sound that decodes instead
    /// of failing; the report marks it truncated.
    bool keepTruncated = false;
    /// The span kept, its speed and direction, as the pictures of the same clip have them; with
    /// one, a 16-bit PCM WAV is converted too.
    SoundSpan edit;
    /// How the sound is shaped (its own span, speed, loudness, fades, format); none: converted
    /// as it is, cut to the edit.
    std::optional<SoundShape> shape;
    /// A 16-bit PCM WAV is converted with the shape even without an edit: the user asked for it.
    bool shapeStoredAsIs = false;
};

/// Called now and then with the part done (0 to 1); returning false cancels the conversion.
using AudioProgress = std::function<bool(double fraction)>;

/// A converted sound: a 16-bit PCM WAV file's bytes and what was changed to make it.
struct AudioImport {
    std::vector<std::uint8_t> wav;
    AudioReport report;
};

/// Converts a sound file (MP3, Ogg Vorbis, Opus, FLAC, M4A/AAC, a WAV in another encoding than
/// 16-bit PCM) or a video file's sound track to a 16-bit PCM WAV: at the source's rate (Opus,
/// always decoded at 48 kHz, is resampled to 44.1 kHz) and channel count (more than two are
/// mixed down to stereo), exactly as long as the source: the encoder's delay and padding, as the
/// container states them, are left out. The sound is converted in pieces as it is read.
class AudioImporter {
public:
    static MediaResult<AudioImport> Import(const std::filesystem::path& path,
                                           const AudioImportOptions& options = {},
                                           const AudioProgress& progress = {});
    /// The same for a source already open. Without an edit (or shapeStoredAsIs), a 16-bit PCM WAV fails with
    /// MediaError::StoredAsIs: it is stored byte for byte as it is (IsStoredAsIs tells it beforehand).
    static MediaResult<AudioImport> Import(const MediaSource& source, const AudioImportOptions& options = {},
                                           const AudioProgress& progress = {});

    /// True when @p source is a WAV of 16-bit PCM samples, which needs no conversion.
    static bool IsStoredAsIs(const MediaSource& source);

    /// The rate a sound decoded at @p sourceRate by @p codec (FFmpeg's short name) is stored at.
    static int StoredRate(const std::string& codec, int sourceRate);
};

} // namespace korvel::media
