#include "cli/PlayCommand.h"
#include "cli/CommandArguments.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "gesture/GesturePackage.h"
#include "gesture/GesturePackageFile.h"
#include "platform/RegularFileReader.h"
#include "platform/SoundPlayer.h"

namespace korvel {

namespace {

// The bytes to play: the whole file, or a package's sound block. Prints why when there are none.
std::optional<std::vector<std::uint8_t>> ReadSound(const std::string& path, bool isPackage,
                                                   std::ostream& err) {
    if (isPackage) {
        PackageFileReadResult read = ReadGesturePackageFile(path);
        if (!read.ok()) {
            err << kPackageErrorMessage << "\n" << path << ": " << read.Reason() << "\n";
            return std::nullopt;
        }
        if (read.parse.package->sound.empty()) {
            err << path << ": the package holds no sound\n";
            return std::nullopt;
        }
        return std::move(read.parse.package->sound);
    }
    FileReadResult read = ReadRegularFile(path, kMaxPartFileSize);
    if (!read.status) {
        err << "Could not read " << path << ": " << read.status.reason() << "\n";
        return std::nullopt;
    }
    return std::move(read.bytes);
}

} // namespace

std::string PlayCommandUsage() {
    return "  play FILE                   play a WAV file, or the sound of a gesture package\n";
}

int RunPlayCommand(const std::vector<std::string>& args, std::ostream& /*out*/, std::ostream& err) {
    std::optional<std::string> path;
    for (const std::string& arg : args) {
        if (!arg.empty() && arg[0] == '-') {
            return UsageError(err, "play: unknown option '" + arg + "'");
        }
        if (path) {
            return UsageError(err, "play takes one file");
        }
        path = arg;
    }
    if (!path) {
        return UsageError(err, "play needs a file");
    }
    const bool isPackage = HasGestureExtension(*path);
    const auto sound = ReadSound(*path, isPackage, err);
    if (!sound) {
        return kExitBadFile;
    }

    SoundPlayer& player = SoundPlayer::Instance();
    const SoundStart start = player.Start(*sound);
    if (!start.ok()) {
        err << *path << ": cannot play" << (isPackage ? " the package's sound" : "") << ": "
            << SoundResultText(start.result);
        if (!start.detail.empty()) {
            err << " (" << start.detail << ")";
        }
        err << "\n";
        return kExitBadFile;
    }
    // The device plays in real time; allow for a slow start, but do not wait forever on a device
    // that has stopped taking samples.
    const auto timeout = start.duration + start.duration / 10 + std::chrono::seconds(5);
    if (!player.WaitUntilFinished(timeout)) {
        player.Stop();
        err << *path << ": the audio device stopped playing\n";
        return kExitBadFile;
    }
    return kExitOk;
}

} // namespace korvel
