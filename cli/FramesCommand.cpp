#include "cli/FramesCommand.h"
#include "cli/CommandArguments.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "picture/AnimatedPicture.h"
#include "platform/AtomicFileWriter.h"
#include "platform/RegularFileReader.h"

namespace korvel {

namespace {

IoStatus WritePng(const std::filesystem::path& path, const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return IoStatus::Failed("the picture could not be encoded as PNG");
    }
    return WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                               static_cast<std::size_t>(png.size())));
}

std::string FrameFileName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", index);
    return name;
}

} // namespace

std::string FramesCommandUsage() {
    return "  frames GIF [OUTDIR] [--json] load a picture or animation as the player does; with\n"
           "                              OUTDIR write the canvas after each frame of the first\n"
           "                              pass as OUTDIR/frame-000.png, ...; --json describes each\n"
           "                              frame's rectangle, disposal and wait in milliseconds\n";
}

int RunFramesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> input;
    std::optional<std::filesystem::path> outdir;
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError(err, "frames: unknown option '" + arg + "'");
        } else if (!input) {
            input = arg;
        } else if (!outdir) {
            outdir = arg;
        } else {
            return UsageError(err, "frames: too many arguments");
        }
    }
    if (!input) {
        return UsageError(err, "frames: needs a GIF or picture file");
    }
    const FileReadResult read = ReadRegularFile(*input, kMaxPartFileSize);
    if (!read.status) {
        err << *input << ": " << read.status.reason() << "\n";
        return 1;
    }
    CAnimatedPicture control;
    control.SetDecodeAheadBytes(CAnimatedPicture::kMaxFrameBytes); // writes them all: keep them all
    const MemoryBlock block =
        MakeMemoryBlock(read.bytes.data(), static_cast<std::uint32_t>(read.bytes.size()));
    if (!control.LoadFromMemory(block, static_cast<std::uint32_t>(read.bytes.size()))) {
        err << *input << ": not an animation or picture that can be shown"
            << (control.LoadedAsGif() ? " (no frame of this GIF decodes)" : "") << "\n";
        return 1;
    }
    const QSize size = control.GetDisplaySize();
    const auto& frames = control.Frames();
    const bool animated = control.IsAnimation() != 0;
    const int count = frames.empty() ? 1 : static_cast<int>(frames.size());

    if (outdir) {
        std::error_code ec;
        std::filesystem::create_directories(*outdir, ec);
        if (ec) {
            err << "Could not create " << outdir->string() << ": " << ec.message() << "\n";
            return 1;
        }
        IoStatus failure = IoStatus::Ok();
        std::filesystem::path failed;
        control.ComposeFirstPass([&](int index, const QImage& canvas) {
            const auto path = *outdir / FrameFileName(index);
            if (failure && !(failure = WritePng(path, canvas))) {
                failed = path;
            }
        });
        if (!failure) {
            err << "Could not write " << failed.string() << ": " << failure.reason() << "\n";
            return 1;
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
            frame.insert("wait_ms", qint64(FrameComposer::FrameWait(f.delay).count()));
            list.append(frame);
        }
        QJsonObject object;
        object.insert("width", size.width());
        object.insert("height", size.height());
        object.insert("animated", animated);
        object.insert("frame_count", count);
        object.insert("frames", list);
        out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
    } else {
        out << *input << ": " << (animated ? "animation of " : "still picture, ")
            << (animated ? std::to_string(count) + " frames, " : "") << size.width() << " x " << size.height()
            << "\n";
        if (outdir) {
            out << "wrote " << count << (count == 1 ? " frame" : " frames") << " to " << outdir->string()
                << "\n";
        }
    }
    return 0;
}

} // namespace korvel
