/*
 * Turns a MediaError into the sentence a user reads. The sentences sit in one constant table that
 * MediaErrorText searches; MediaFailure::Text puts the failure's own detail after the sentence it
 * finds. NothingFits builds the one kind of failure that also carries a byte count, so callers can
 * use the number without parsing the text.
 */
#include "media/MediaError.h"

namespace korvel::media {

namespace {

struct ErrorText {
    MediaError error;
    const char* text;
};

// Looked up by the error field, not by position, so the order here is free. An enumerator without
// an entry still compiles and gets the fallback text of MediaErrorText.
constexpr ErrorText kTexts[] = {
    {MediaError::Unreadable, "the file cannot be read"},
    {MediaError::FileTooLarge, "the file is 4 GiB or larger"},
    {MediaError::UnknownFormat, "the file is not a clip, an animated picture or a sound that can be read"},
    {MediaError::StoredAsIs, "the file is stored as it is, without conversion"},
    {MediaError::StillPicture, "the file is a still picture, not an animation"},
    {MediaError::NoPictures, "the file has no pictures to make an animation of"},
    {MediaError::NoSound, "the file has no sound"},
    {MediaError::UnsupportedCodec, "the file is in a form that cannot be decoded"},
    {MediaError::TooLarge, "the pictures are too large"},
    {MediaError::TooManyFrames, "the clip has too many pictures"},
    {MediaError::NoFrames, "no picture in the file can be decoded"},
    {MediaError::NoSamples, "no sound in the file can be decoded"},
    {MediaError::DecodeFailed, "the file is damaged"},
    {MediaError::BudgetTooSmall, "no animation fits in the size allowed"},
    {MediaError::Cancelled, "the conversion was cancelled"},
    {MediaError::Internal, "the conversion failed"},
    {MediaError::Empty, "the file is empty"},
    {MediaError::Incomplete, "the file is damaged or incomplete"},
    {MediaError::TooThin, "the pictures are too thin to show"},
    {MediaError::EditOutside, "the edit does not fit the clip"},
};

} // namespace

const char* MediaErrorText(MediaError error) {
    for (const ErrorText& entry : kTexts) {
        if (entry.error == error) {
            return entry.text;
        }
    }
    // Same words as Internal, so a value without an entry still gives a usable sentence and never
    // a null pointer.
    return "the conversion failed";
}

// For 70000 bytes, Text() gives "no animation fits in the size allowed: the smallest would take
// about 70000 bytes", and smallestBytes() gives 70000.
MediaFailure MediaFailure::NothingFits(std::size_t smallestBytes) {
    MediaFailure failure(MediaError::BudgetTooSmall,
                         "the smallest would take about " + std::to_string(smallestBytes) + " bytes");
    failure.m_smallestBytes = smallestBytes;
    return failure;
}

std::string MediaFailure::Text() const {
    std::string text = MediaErrorText(m_error);
    if (!m_strDetail.empty()) {
        text += ": ";
        text += m_strDetail;
    }
    return text;
}

} // namespace korvel::media
