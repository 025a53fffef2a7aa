#include "cli/ConversionOutput.h"

#include <charconv>
#include <cmath>

#include <QJsonArray>

#include "cli/CommandFiles.h"

namespace korvel {

namespace {

// A whole number above 0 and at most @p max, all of @p text.
std::optional<unsigned long long> WholeNumber(const std::string& text, unsigned long long max) {
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || value == 0 || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> Seconds(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || !std::isfinite(value) || value <= 0 || value > 3600) {
        return std::nullopt;
    }
    return value;
}

QJsonArray Changes(const PartConversion& conversion) {
    QJsonArray changes;
    for (const std::string& change : conversion.Changes()) {
        changes.append(ToQString(change));
    }
    return changes;
}

} // namespace

Status<std::string> ReadImportOptions(const CommandArguments& arguments, ImportSettings& settings) {
    if (const auto side = arguments.Value("--max-side")) {
        const auto value = WholeNumber(*side, 16384);
        if (!value) {
            return "--max-side must be a whole number of pixels from 1 to 16384";
        }
        settings.maxSide = static_cast<int>(*value);
        settings.given.maxSide = true;
    }
    if (const auto seconds = arguments.Value("--max-seconds")) {
        const auto value = Seconds(*seconds);
        if (!value) {
            return "--max-seconds must be a number of seconds above 0 and at most 3600";
        }
        settings.maxSeconds = *value;
        settings.given.maxSeconds = true;
    }
    if (const auto bytes = arguments.Value("--max-animation-bytes")) {
        const auto value = WholeNumber(*bytes, 0xFFFFFFFFull);
        if (!value) {
            return "--max-animation-bytes must be a whole number of bytes above 0, under 4 GiB";
        }
        settings.maxAnimationBytes = static_cast<std::size_t>(*value);
        settings.given.maxAnimationBytes = true;
    }
    return {};
}

QJsonObject ConversionJson(const PartConversion& conversion) {
    QJsonObject object;
    object["file"] = ToQString(conversion.file.path.native());
    object["converted"] = conversion.converted;
    object["bytes"] = static_cast<qint64>(conversion.file.bytes.size());
    object["changes"] = Changes(conversion);
    if (const auto& a = conversion.animation) {
        object["part"] = "animation";
        object["container"] = ToQString(a->container);
        object["codec"] = ToQString(a->codec);
        object["sourceWidth"] = a->sourceWidth;
        object["sourceHeight"] = a->sourceHeight;
        object["width"] = a->width;
        object["height"] = a->height;
        // The whole source's figures, null where a cut source does not state them; what was
        // kept of it beside them.
        object["sourceSeconds"] = a->sourceSeconds > 0 ? QJsonValue(a->sourceSeconds) : QJsonValue();
        object["keptSeconds"] = a->keptSeconds;
        object["seconds"] = a->seconds;
        object["sourcePictures"] = a->sourcePictures > 0 ? QJsonValue(a->sourcePictures) : QJsonValue();
        object["keptPictures"] = a->keptPictures;
        object["frames"] = a->frames;
        object["sourceFrameRate"] = a->SourceFrameRate();
        object["frameRate"] = a->FrameRate();
        object["colours"] = a->colours;
        object["cut"] = a->cut;
        object["transparency"] = a->transparency;
        object["turned"] = a->turned;
        object["mirrored"] = a->mirrored;
        object["damaged"] = a->damaged;
        object["trials"] = a->trials;
    }
    if (const auto& s = conversion.sound) {
        object["part"] = "sound";
        object["container"] = ToQString(s->container);
        object["codec"] = ToQString(s->codec);
        object["sourceRate"] = s->sourceRate;
        object["sourceChannels"] = s->sourceChannels;
        object["sampleRate"] = s->sampleRate;
        object["channels"] = s->channels;
        object["frames"] = static_cast<qint64>(s->frames);
        object["sourceSeconds"] = s->sourceSeconds > 0 ? QJsonValue(s->sourceSeconds) : QJsonValue();
        object["keptSeconds"] = s->Seconds();
        object["seconds"] = s->Seconds();
        object["fromClip"] = s->fromClip;
        object["cut"] = s->cut;
        object["truncated"] = s->truncated;
    }
    return object;
}

void PrintConversion(const PartConversion& conversion, std::ostream& out, std::string_view indent) {
    if (!conversion.converted) {
        return;
    }
    out << indent << "converted " << conversion.file.path.native() << " to "
        << (conversion.animation ? "a GIF" : "a WAV") << " of " << conversion.file.bytes.size() << " bytes\n";
    for (const std::string& change : conversion.Changes()) {
        out << indent << "  " << change << "\n";
    }
}

} // namespace korvel
