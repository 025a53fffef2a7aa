#include "cli/ConvertCommand.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/CommandArguments.h"
#include "cli/CommandFiles.h"
#include "cli/ConversionOutput.h"
#include "cli/ConversionProgress.h"
#include "editor/GestureAssembler.h"
#include "editor/PartConverter.h"
#include "editor/SoundChoices.h"
#include "package/FileByteSource.h"
#include "platform/AtomicFileWriter.h"

namespace korvel {

namespace {

// The part an output's name asks for: a GIF is the animation, a WAV the sound.
std::optional<GesturePart> PartOf(const std::string& output) {
    const std::size_t dot = output.find_last_of('.');
    // The slash is looked for from the last dot on, so that a dot in a folder's name is not taken
    // for a suffix: "clips.gif/out" has its last dot at 5 and a slash at 9, and names no part.
    if (dot == std::string::npos || output.find('/', dot) != std::string::npos) {
        return std::nullopt;
    }
    std::string suffix = output.substr(dot + 1);
    for (char& c : suffix) {
        // tolower is undefined for negative values, which a plain char can hold for bytes above
        // 127; hence the step through unsigned char. "OUT.GIF" is accepted as "gif".
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (suffix == "gif") {
        return GesturePart::Animation;
    }
    if (suffix == "wav") {
        return GesturePart::Sound;
    }
    return std::nullopt;
}

// The bytes a conversion makes: those it holds, or the file's it names.
std::uint64_t BytesOf(const PartConversion& conversion) {
    if (conversion.byName) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(conversion.file.path, error);
        return error ? 0 : size;
    }
    return conversion.file.bytes.size();
}

// Holds the sound made in @p conversion to @p budget bytes: beyond it, the sound is made again in
// the chat format (answers whether it was); when even that is beyond it, why, with the seconds
// that would fit.
template <typename Convert>
Result<bool, std::string> HoldSoundTo(std::size_t budget, const std::string& input,
                                      const ImportSettings& settings, PartConversion& conversion,
                                      const Convert& convert) {
    if (BytesOf(conversion) <= budget) {
        return false;
    }
    const bool chat = conversion.sound &&
                      conversion.sound->format == media::SoundShape::FormatName(media::SoundFormat::Chat);
    if (!chat) {
        ImportSettings small = settings;
        small.sound.format = media::SoundFormat::Chat;
        small.soundGiven = true;
        conversion = convert(small);
        // A sound that cannot be made so is told as any failed conversion.
        if (!conversion.file || BytesOf(conversion) <= budget) {
            return true;
        }
    }
    const std::uint64_t bytes = BytesOf(conversion);
    std::string text = "--max-bytes " + std::to_string(budget) + ": the smallest sound of " + input +
                       " takes about " + AboutBytes(bytes);
    const double seconds = conversion.sound ? conversion.sound->Seconds() : 0;
    constexpr std::uint64_t kHeader = SoundChoices::kWavHeaderBytes;
    if (seconds > 0 && bytes > kHeader && budget > kHeader) {
        const double fits =
            std::floor(seconds * double(budget - kHeader) / double(bytes - kHeader) * 10) / 10;
        if (fits >= 0.1) {
            char number[32];
            std::snprintf(number, sizeof number, "%.1f", fits);
            return text + "; it fits at " + number + " s";
        }
    }
    return text + "; not even 0.1 s of it fits";
}

} // namespace

int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandArguments arguments(args, CommandSyntax::Of(kConvertOptions));
    if (!arguments.ok()) {
        return UsageError(err, "convert: " + arguments.error());
    }
    if (arguments.Positional().size() != 2) {
        return UsageError(
            err, "convert: needs the file to convert and the file to write (OUTPUT.gif or OUTPUT.wav)");
    }
    const std::string input = *arguments.Operand(0);
    const std::string output = *arguments.Operand(1);
    if (CommandArguments::IsStandardStream(input)) {
        return UsageError(err, "convert: " + NamedFileNeeded("INPUT"));
    }
    if (CommandArguments::IsStandardStream(output)) {
        return UsageError(err, "convert: " + NamedFileNeeded("OUTPUT"));
    }
    ImportSettings settings;
    if (const auto read = ReadImportOptions(arguments, settings); !read) {
        return UsageError(err, "convert: " + read.failure());
    }
    // A value out of range is a file that cannot be made so, not a wrong command line.
    if (const auto read = ReadEditOptions(arguments, settings); !read) {
        err << "korvel: convert: " << read.failure() << "\n";
        return kExitBadFile;
    }
    const std::optional<GesturePart> part = PartOf(output);
    if (!part) {
        err << output << ": the converted file's name must end in .gif (an animation) or .wav (a sound)\n";
        return kExitBadFile;
    }

    // --max-bytes holds the one file made: a GIF gives up what a whole gesture's budget does
    // (the pixels last), a WAV its format.
    if (settings.maxBytes && *part == GesturePart::Animation) {
        if (!settings.maxAnimationBytes || *settings.maxAnimationBytes > *settings.maxBytes) {
            settings.maxAnimationBytes = settings.maxBytes;
        }
        settings.given.maxAnimationBytes = true;
        settings.budgetOrder = media::BudgetOrder::PixelsLast;
    }

    // A GIF made into a GIF, or a 16-bit PCM WAV into a WAV, is copied as it is, as a stream:
    // a long sound is not held whole.
    const auto convert = [&](const ImportSettings& with) {
        ConversionProgress progress(err, ConversionProgress::StyleFor(err));
        PartConversion made = PartConverter::Convert(
            *part, input, with, [&progress](double fraction) { return progress.Report(fraction); },
            PartConverter::Keep::ByName);
        progress.Finish();
        return made;
    };
    PartConversion conversion = convert(settings);
    bool soundToChat = false;
    if (settings.maxBytes && *part == GesturePart::Sound && conversion.file) {
        const auto held = HoldSoundTo(*settings.maxBytes, input, settings, conversion, convert);
        if (!held) {
            err << "korvel: convert: " << held.failure() << "\n";
            return kExitBadFile;
        }
        soundToChat = *held;
    }
    if (const auto cut = CheckEdit(conversion, EditWords::Of(arguments)); !cut) {
        err << cut.failure() << "\n";
        return kExitBadFile;
    }
    if (!conversion.file) {
        err << conversion.file.status.failure().Line() << "\n";
        return kExitBadFile;
    }
    std::uint64_t bytes = conversion.file.bytes.size();
    if (conversion.byName) {
        const auto opened = FileByteSource::Open(input);
        if (!opened) {
            err << "The file " << input << " could not be read: " << opened.failure().reason() << "\n";
            return kExitBadFile;
        }
        FileByteSource& source = **opened;
        bytes = source.left();
        if (const IoStatus written = WriteFileAtomically(output, source); !written) {
            err << "The converted file could not be saved to " << output << ": " << written.failure().reason()
                << "\n";
            return kExitBadFile;
        }
    } else if (const IoStatus written = WriteFileAtomically(output, conversion.file.bytes); !written) {
        err << "The converted file could not be saved to " << output << ": " << written.failure().reason()
            << "\n";
        return kExitBadFile;
    }
    std::optional<BudgetKept> kept;
    if (settings.maxBytes) {
        kept = BudgetKept{*settings.maxBytes, static_cast<std::size_t>(bytes)};
        if (conversion.animation) {
            kept->AddAnimation(*conversion.animation);
        }
        if (soundToChat) {
            kept->gaveUp.push_back("the sound's format (chat)");
        }
    }
    if (arguments.Has("--json")) {
        QJsonObject object = ConversionJson(conversion);
        object["bytes"] = static_cast<qint64>(bytes);
        object["wrote"] = ToQString(output);
        if (kept) {
            object["budget"] = kept->Json();
        }
        PrintJson(object, out);
    } else {
        PrintConversion(conversion, out);
        if (kept) {
            out << kept->Line() << "\n";
        }
        out << "wrote " << output << "\n";
    }
    return kExitOk;
}

} // namespace korvel
