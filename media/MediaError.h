#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace korvel::media {

/// Why an import failed. Each has one text in MediaErrorText(); callers put the file's name
/// before it ("clip.mp4: the file is not a clip, an animated picture or a sound").
enum class MediaError {
    Unreadable,       ///< the file cannot be opened or read (detail: the system's reason)
    FileTooLarge,     ///< the file is 4 GiB or larger
    UnknownFormat,    ///< no known container or signature
    StoredAsIs,       ///< a GIF or WAV file: callers keep it byte for byte instead
    StillPicture,     ///< a single picture, not an animation
    NoPictures,       ///< asked for an animation from a file without pictures
    NoSound,          ///< asked for a sound from a file without a sound track
    UnsupportedCodec, ///< no decoder for the stream (detail: the codec)
    TooLarge,         ///< pictures larger than the decode limit (detail: the size)
    TooManyFrames,    ///< more frames than the GIF may keep, or pictures that do not move on in time
    NoFrames,         ///< the stream holds no picture that decodes
    NoSamples,        ///< the sound track holds no sample that decodes
    DecodeFailed,     ///< a library refused the data (detail: its reason)
    BudgetTooSmall,   ///< no animation that fits the byte budget (detail: the smallest made)
    Cancelled,        ///< the caller cancelled
    Internal,         ///< a library failed for want of memory or of a feature
    Empty,            ///< the file holds no bytes
    Incomplete,       ///< a known container whose header or index cannot be read (cut off, damaged)
    TooThin,          ///< pictures that scaling makes too thin to show (detail: the sizes)
    EditOutside,      ///< an edit outside the clip: its span, crop or speed (detail: which and the range)
};

/// The sentence for @p error, without the file's name.
const char* MediaErrorText(MediaError error);

/// A failed import: the reason, and details such as a library's own words or a size.
class MediaFailure {
public:
    MediaFailure(MediaError error, std::string detail = {})
        : m_error(error), m_strDetail(std::move(detail)) {}
    /// A budget too small, with the bytes of the smallest made.
    static MediaFailure NothingFits(std::size_t smallestBytes);

    MediaError error() const { return m_error; }
    const std::string& detail() const { return m_strDetail; }
    /// For BudgetTooSmall, the bytes of the smallest made; 0 otherwise.
    std::size_t smallestBytes() const { return m_smallestBytes; }
    /// MediaErrorText, then the detail after a colon when there is one.
    std::string Text() const;

private:
    MediaError m_error;
    std::string m_strDetail;
    std::size_t m_smallestBytes = 0;
};

} // namespace korvel::media
