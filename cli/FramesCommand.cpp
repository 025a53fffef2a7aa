/*
 * Loads a picture or animation into the animation control, optionally writes the composed canvases
 * as PNG files, then describes what was loaded as JSON or as text. The input is read and loaded
 * before the output folder is created, so an unreadable picture leaves no new folder behind. The
 * report comes last, and a failed write returns before it, so a printed report means the requested
 * frames were written.
 */
#include "cli/FramesCommand.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "picture/AnimatedPicture.h"
#include "platform/AtomicFileWriter.h"
#include "platform/SharedBytes.h"

namespace korvel {

namespace {

// Encodes the whole picture in memory first, so a failed encoding returns before the file at the
// path is touched.
IoStatus WritePng(const std::filesystem::path& path, const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return IoFailure("the picture could not be encoded as PNG");
    }
    return WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                               static_cast<std::size_t>(png.size())));
}

// The number is padded to at least three digits so that names sort in frame order: 7 gives
// frame-007.png. From 1000 on it simply grows, as in frame-1000.png, and the buffer has room for
// any int.
std::string FrameFileName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", index);
    return name;
}

} // namespace

int RunFramesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, CommandSyntax::Of(kFramesOptions));
    if (!arguments.ok()) {
        return UsageError(err, "frames: " + arguments.error());
    }
    if (arguments.Positional().size() > 2) {
        return UsageError(err, "frames: too many arguments");
    }
    const std::optional<std::string> input = arguments.Operand(0);
    if (!input) {
        return UsageError(err, "frames: needs a GIF or picture file");
    }
    std::optional<std::filesystem::path> outdir;
    if (const auto folder = arguments.Operand(1)) {
        if (CommandArguments::IsStandardStream(*folder)) {
            return UsageError(err, "frames: " + NamedFileNeeded("OUTDIR (a folder)"));
        }
        outdir = *folder;
    }
    const bool json = arguments.Has("--json");
    FileReadResult read = ReadCommandInput(*input, kMaxPartFileSize);
    if (!read) {
        err << InputName(*input) << ": " << read.failure().reason() << "\n";
        return kExitBadFile;
    }
    CAnimatedPicture control;
    control.SetDecodeAheadBytes(CAnimatedPicture::kMaxFrameBytes); // writes them all: keep them all
    // The control decodes from the bytes as read, shared with it rather than copied.
    const SharedBytes animation(std::move(*read));
    // The bytes have been moved out of read by now, so from here on use animation for their
    // address and size.
    if (!control.LoadFromMemory(animation.Shared(), static_cast<std::uint32_t>(animation.size()))) {
        err << InputName(*input) << ": not an animation or picture that can be shown"
            << (control.LoadedAsGif() ? " (no frame of this GIF decodes)" : "") << "\n";
        return kExitBadFile;
    }
    const QSize size = control.GetDisplaySize();
    const auto& frames = control.Frames();
    const bool animated = control.IsAnimation() != 0;
    // A picture with an empty frame list still counts as one frame. In the JSON it then has a
    // frame_count of 1 beside an empty frames array.
    const int count = frames.empty() ? 1 : static_cast<int>(frames.size());

    if (outdir) {
        std::error_code ec;
        // A folder that already exists is no error, so a second run can write into the same one.
        std::filesystem::create_directories(*outdir, ec);
        if (ec) {
            err << "Could not create " << outdir->string() << ": " << ec.message() << "\n";
            return kExitBadFile;
        }
        // Starts out as success, which the callback relies on: it writes only while this still
        // holds success.
        IoStatus failure;
        std::filesystem::path failed;
        control.ComposeFirstPass([&](int index, const QImage& canvas) {
            const auto path = *outdir / FrameFileName(index);
            // The callback has no way to end the pass, so after a failed write it is still called
            // but skips the writing. That keeps the first failure and its path for the message;
            // frames written before it stay in the folder.
            if (failure && !(failure = WritePng(path, canvas))) {
                failed = path;
            }
        });
        if (!failure) {
            err << "Could not write " << failed.string() << ": " << failure.failure().reason() << "\n";
            return kExitBadFile;
        }
    }

    if (json) {
        QJsonArray list;
        for (const AnimationFrame& f : frames) {
            QJsonObject frame;
            frame.insert("left", f.left);
            frame.insert("top", f.top);
            frame.insert("width", f.width);
            frame.insert("height", f.height);
            frame.insert("disposal", static_cast<int>(f.disposal)); // the format's number
            // The wait FrameComposer derives from the stored delay, in milliseconds, rather than
            // the delay as stored.
            frame.insert("wait_ms", qint64(FrameComposer::FrameWait(f.delay).count()));
            list.append(frame);
        }
        QJsonObject object;
        object.insert("width", size.width());
        object.insert("height", size.height());
        object.insert("animated", animated);
        object.insert("frame_count", count);
        object.insert("frames", list);
        PrintJson(object, out);
    } else {
        // Gives, for example, "a.gif: animation of 12 frames, 64 x 48" or "a.png: still picture,
        // 64 x 48". The line about written files belongs to this text form; the JSON does not
        // mention the folder.
        out << InputName(*input) << ": " << (animated ? "animation of " : "still picture, ")
            << (animated ? std::to_string(count) + " frames, " : "") << size.width() << " x " << size.height()
            << "\n";
        if (outdir) {
            out << "wrote " << count << (count == 1 ? " frame" : " frames") << " to " << outdir->string()
                << "\n";
        }
    }
    return kExitOk;
}

} // namespace korvel
