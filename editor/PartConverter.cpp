/*
 * Decides whether a picked file must be converted for its part, and carries that out through the
 * media module. NeedsConversion probes the content; a caller then goes on to Convert, or to
 * ReadAsIs for a file taken unchanged. Convert may still find that the file can stay as it is, in
 * which case it joins the same path as ReadAsIs. Problems travel inside the returned file's status
 * rather than as exceptions raised here.
 */
#include "editor/PartConverter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "editor/GestureAssembler.h"
#include "editor/MediaKinds.h"
#include "editor/MediaLibrary.h"
#include "platform/RegularFileReader.h"
#include "platform/SoundPlayer.h"

namespace korvel {

namespace {

// Whether the file at @p path begins as a WAV file does, whatever its header says after that.
bool IsRiffWave(const std::filesystem::path& path) {
    // Bytes 4 to 7 hold the RIFF size, which may be wrong in a damaged file, so they are not
    // compared. The size test comes first because a file under 12 bytes cannot fill the array.
    const auto file = OpenRegularFile(path);
    std::array<std::uint8_t, 12> head{};
    return file && file->size >= head.size() && ReadFileRange(file->fd.get(), 0, head) &&
           std::equal(head.begin(), head.begin() + 4, "RIFF") &&
           std::equal(head.begin() + 8, head.end(), "WAVE");
}

// A GIF, or a 16-bit PCM WAV, is the part as it is.
PartConversion AsPicked(GesturePart part, const std::filesystem::path& path, PartConverter::Keep keep) {
    PartConversion conversion;
    // ReadAsIs makes the playability check itself; the by-name path below has to make its own, as
    // it never reads the bytes.
    if (keep == PartConverter::Keep::Read) {
        conversion.file = PartConverter::ReadAsIs(part, path);
        return conversion;
    }
    conversion.file.path = path;
    if (part == GesturePart::Sound) {
        conversion.file.status = PartConverter::CheckPlayable(path);
    }
    // Stays false for a sound the player refuses, so the caller does not go on to copy that file.
    conversion.byName = conversion.file.status.ok();
    return conversion;
}

// Turns the importer's failure into the message shown for the file. Unreadable and too large files
// share one wording and ignore the caller's phrase, preferring the failure's detail when it has
// any. A cancellation also gets a problem status, so callers need the cancelled flag to tell it
// from a real failure.
PartConversion Failed(const std::filesystem::path& path, const media::MediaFailure& failure,
                      std::string_view what) {
    PartConversion conversion;
    conversion.file.path = path;
    conversion.cancelled = failure.error() == media::MediaError::Cancelled;
    const bool unreadable = failure.error() == media::MediaError::Unreadable ||
                            failure.error() == media::MediaError::FileTooLarge;
    conversion.file.status =
        PickProblem{unreadable ? PickProblem::Kind::Unreadable : PickProblem::Kind::Refused,
                    "The file " + path.native() + (unreadable ? " could not be read." : std::string(what)),
                    unreadable && !failure.detail().empty() ? failure.detail() : failure.Text()};
    conversion.failure = failure;
    return conversion;
}

} // namespace

std::vector<std::string> PartConversion::Changes() const {
    // Convert fills in one report at most, so the order of these tests does not matter.
    if (animation) {
        return animation->Changes();
    }
    if (sound) {
        return sound->Changes();
    }
    return {};
}

bool PartConverter::HasMediaName(const std::filesystem::path& path) {
    // A file of no known content under one of these names is refused with the importer's
    // reason rather than taken as it is.
    const MediaKind* kind = MediaKinds::OfName(path);
    // False for gif, wav and png names too, as their rows are marked AsIs or ByContent.
    return kind != nullptr && kind->taking == MediaTaking::Converted;
}

bool PartConverter::NeedsConversion(GesturePart part, const std::filesystem::path& path,
                                    const ImportSettings& settings) {
    if (part == GesturePart::Button) {
        return false;
    }
    const auto library = MediaLibrary::Get();
    if (!library) {
        // Without the module the content cannot be probed, so the name has to decide.
        return HasMediaName(path); // Convert then says the importer is missing
    }
    const media::MediaModuleApi* importer = *library;
    const std::optional<media::MediaKind> kind = importer->probeKind(path);
    if (!kind) {
        return false;
    }
    switch (*kind) {
    case media::MediaKind::Gif:
        // Without bounds or an edit there is nothing to hold the GIF to, so it skips the importer.
        return part == GesturePart::Animation &&
               (settings.AnimationOptions().gif.Any() || !settings.edit.IsNone());
    case media::MediaKind::Wav:
        // A WAV picked as the sound is stored byte for byte, in whatever encoding it has, unless
        // an edit cuts it as it cuts the pictures or the user shapes the sound.
        return part == GesturePart::Sound && (!settings.edit.IsNone() || settings.soundGiven);
    case media::MediaKind::StillPicture:
        return false;
    // True whichever part was picked: a clip picked as the sound goes on to importAudio.
    case media::MediaKind::Clip:
    case media::MediaKind::AnimatedPicture:
    case media::MediaKind::Sound:
        return true;
    case media::MediaKind::Unknown:
        // Unrecognised content named "take.mp4" goes to Convert, but under "take.png" it does not.
        return HasMediaName(path);
    }
    return false;
}

PickedFile PartConverter::ReadAsIs(GesturePart part, const std::filesystem::path& path) {
    if (part == GesturePart::Sound) {
        // Checked before reading, so a refused sound comes back with its reason and no bytes.
        if (auto playable = CheckPlayable(path); !playable) {
            return {path, {}, std::move(playable)};
        }
    }
    return PickedFile::Read(path);
}

Status<PickProblem> PartConverter::CheckPlayable(const std::filesystem::path& path) {
    const auto file = OpenRegularFile(path);
    if (!file) {
        return {};
    }
    const SoundStart check = SoundPlayer::CheckFile(*file);
    // NoDevice speaks of the machine rather than the file, so it must not block storing the sound.
    if (check.ok() || check.result == SoundResult::NoDevice) {
        return {};
    }
    return PickProblem{PickProblem::Kind::Refused, "The file " + path.native() + " cannot be played.",
                       check.Reason()};
}

// Every part other than Animation takes the sound path, so a Button must not be passed in;
// NeedsConversion answers false for one.
PartConversion PartConverter::Convert(GesturePart part, const std::filesystem::path& path,
                                      const ImportSettings& settings, const Progress& progress, Keep keep) {
    const auto library = MediaLibrary::Get();
    if (!library) {
        // The module is looked for once per process, so after a failed load each later call ends
        // here with the same reason.
        return Failed(path, media::MediaFailure(media::MediaError::Internal, library.failure()),
                      part == GesturePart::Animation ? " could not be made into an animation."
                                                     : " could not be made into a sound.");
    }
    const media::MediaModuleApi* importer = *library;
    if (part == GesturePart::Animation) {
        auto imported = importer->importAnimation(path, settings.AnimationOptions(), progress);
        if (!imported) {
            // StoredAsIs arrives as a failure but means the file already suits the part, so it
            // must be handled before Failed would report it as a problem.
            if (imported.failure().error() == media::MediaError::StoredAsIs) {
                return AsPicked(part, path, keep);
            }
            return Failed(path, imported.failure(), " could not be made into an animation.");
        }
        PartConversion conversion;
        conversion.file.path = path;
        conversion.file.bytes = std::move(imported->gif);
        conversion.converted = true;
        conversion.animation = std::move(imported->report);
        return conversion;
    }
    auto imported = importer->importAudio(path, settings.AudioOptions(), progress);
    if (!imported) {
        if (imported.failure().error() == media::MediaError::StoredAsIs) {
            return AsPicked(part, path, keep);
        }
        // A WAV that cannot be converted either is one whose header the player refuses too; the
        // player's reason says what is wrong with it.
        if (imported.failure().error() != media::MediaError::Cancelled && IsRiffWave(path)) {
            if (auto playable = CheckPlayable(path); !playable) {
                PartConversion conversion;
                conversion.file = {path, {}, std::move(playable)};
                return conversion;
            }
        }
        return Failed(path, imported.failure(), " could not be made into a sound.");
    }
    PartConversion conversion;
    conversion.file.path = path;
    conversion.file.bytes = std::move(imported->wav);
    conversion.converted = true;
    conversion.sound = std::move(imported->report);
    return conversion;
}

} // namespace korvel
