#include "cli/PlayCommand.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "gesture/GesturePackage.h"
#include "platform/SoundPlayer.h"

namespace korvel {

namespace {

// The bytes to play: the whole file (or standard input), or a package's sound block. Prints why
// when there are none.
std::optional<std::vector<std::uint8_t>> ReadSound(const std::string& path, bool isPackage,
                                                   std::ostream& err) {
    if (isPackage) {
        std::optional<GesturePackageFile> read = OpenPackage(path, err);
        if (!read) {
            return std::nullopt;
        }
        if (read->package.sound.empty()) {
            err << path << ": the package holds no sound\n";
            return std::nullopt;
        }
        return std::move(read->package.sound);
    }
    FileReadResult read = ReadCommandInput(path, kMaxPartFileSize);
    if (!read) {
        err << "Could not read " << InputName(path) << ": " << read.failure().reason() << "\n";
        return std::nullopt;
    }
    return std::move(*read);
}

} // namespace

int RunPlayCommand(const std::vector<std::string>& args, std::ostream& /*out*/, std::ostream& err) {
    const CommandArguments arguments(args);
    if (!arguments.ok()) {
        return UsageError(err, "play: " + arguments.error());
    }
    const std::optional<std::string> path = arguments.Operand(0);
    if (!path) {
        return UsageError(err, "play needs a file");
    }
    if (arguments.Positional().size() > 1) {
        return UsageError(err, "play takes one file");
    }
    const bool isPackage = HasGestureExtension(*path);
    const auto sound = ReadSound(*path, isPackage, err);
    if (!sound) {
        return kExitBadFile;
    }

    SoundPlayer& player = SoundPlayer::Instance();
    const SoundStart start = player.Start(*sound);
    if (!start.ok()) {
        err << InputName(*path) << ": cannot play" << (isPackage ? " the package's sound" : "") << ": "
            << start.Reason() << "\n";
        return kExitBadFile;
    }
    // The device plays in real time; allow for a slow start, but do not wait forever on a device
    // that has stopped taking samples.
    const auto timeout = start.duration + start.duration / 10 + std::chrono::seconds(5);
    if (!player.WaitUntilFinished(timeout)) {
        player.Stop();
        err << InputName(*path) << ": the audio device stopped playing\n";
        return kExitBadFile;
    }
    return kExitOk;
}

} // namespace korvel
