/*
 * Turns the words of the command line into ImportSettings, and a finished conversion back into
 * text and JSON. ReadImportOptions and ReadEditOptions return the first error as a sentence;
 * values stored before it remain, so the settings may be half filled after a failure. Some
 * mistakes show only once the source has been read, such as a span outside the clip or a caption
 * too wide for the stored pictures. CheckEdit words those afterwards, with EditWords remembering
 * what was typed. The remaining functions report the outcome, including what was given up to meet
 * a byte budget.
 */
#include "cli/ConversionOutput.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <QJsonArray>

#include "cli/CommandFiles.h"
#include "editor/CaptionPainter.h"

namespace korvel {

namespace {

// A whole number above 0 and at most @p max, all of @p text.
std::optional<unsigned long long> WholeNumber(const std::string& text, unsigned long long max) {
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // The ptr test refuses trailing text: "12px" fails although 12 was read. A sign, a leading
    // space, empty text or a number too large for the type already sets error.
    if (error != std::errc() || ptr != end || value == 0 || value > max) {
        return std::nullopt;
    }
    return value;
}

// Reads a bare number of seconds above 0 and up to 3600, with no minutes form. from_chars ignores
// the locale, so the decimal mark is a point, and it accepts "inf" and "nan", which the isfinite
// test turns away.
std::optional<double> Seconds(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || !std::isfinite(value) || value <= 0 || value > 3600) {
        return std::nullopt;
    }
    return value;
}

// Two whole numbers from @p low to @p high joined by ':' (or more, @p count of them), all of @p text.
std::optional<std::vector<int>> Numbers(const std::string& text, std::size_t count, int low, int high) {
    std::vector<int> values;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // Each round reads one number, then demands a ':' unless that was the last one. For "16:9"
    // with a count of 2, the first round stores 16 and steps over the colon, and the second stores
    // 9 and stops at the end. "16" fails for want of a colon, and "16:9:1" fails the end test
    // after the loop.
    while (values.size() < count) {
        int value = 0;
        const auto [ptr, error] = std::from_chars(at, end, value);
        if (error != std::errc() || value < low || value > high) {
            return std::nullopt;
        }
        values.push_back(value);
        at = ptr;
        if (values.size() < count) {
            if (at == end || *at != ':') {
                return std::nullopt;
            }
            ++at;
        }
    }
    if (at != end) {
        return std::nullopt;
    }
    return values;
}

// A number, all of @p text.
std::optional<double> Number(std::string_view text) {
    // Negative numbers get through, so callers set their own range: ParseTime refuses anything
    // below zero, while --loudness needs a minus.
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Carries the change lines into JSON in their order. No changes give an empty array, not null.
QJsonArray Changes(const PartConversion& conversion) {
    QJsonArray changes;
    for (const std::string& change : conversion.Changes()) {
        changes.append(ToQString(change));
    }
    return changes;
}

// Reads the time @p option gives into @p into (a double, or an optional one), when it is given.
template <typename Into>
Status<std::string> ReadTime(const CommandArguments& arguments, const char* option, Into& into) {
    // An option that was not given leaves the target as it was, so a default survives and an
    // optional stays empty.
    if (const auto text = arguments.Value(option)) {
        const auto value = ParseTime(*text);
        if (!value) {
            return std::string(option) +
                   " must be a time in seconds (2.5) or minutes and seconds (01:02.5), from 0 to 3600 s";
        }
        into = *value;
    }
    return {};
}

// The sound's own options: its span and place, loudness, fades, format and speed.
Status<std::string> ReadSoundOptions(const CommandArguments& arguments, ImportSettings& settings) {
    media::SoundShape& shape = settings.sound;
    constexpr std::array kSoundOptions = {"--sound-start",  "--sound-end",  "--sound-offset",
                                          "--loudness",     "--fade-in",    "--fade-out",
                                          "--sound-format", "--keep-pitch", "--chipmunk"};
    // The list mixes switches and value options, so both lookups are asked. Typing --keep-pitch
    // alone counts as given, although it only states the default.
    settings.soundGiven =
        std::any_of(kSoundOptions.begin(), kSoundOptions.end(), [&arguments](const char* option) {
            return arguments.Has(option) || arguments.Value(option).has_value();
        });
    if (auto read = ReadTime(arguments, "--sound-start", shape.start); !read) {
        return read;
    }
    if (auto read = ReadTime(arguments, "--sound-end", shape.end); !read) {
        return read;
    }
    // Equal times are refused as well, since they would leave an empty span. With only one of the
    // two set there is nothing to compare.
    if (shape.start && shape.end && !(*shape.end > *shape.start)) {
        return "--sound-end must be after --sound-start";
    }
    if (const auto text = arguments.Value("--sound-offset")) {
        // ParseTime refuses negative times, so the minus is taken off here and put back on the
        // result. "-0:01.5" is parsed as 1.5 and stored as -1.5; "--2" still fails, because "-2"
        // is left to parse.
        const bool early = text->starts_with('-');
        const auto value = ParseTime(early ? text->substr(1) : *text);
        if (!value || *value > media::SoundShape::kMaxOffset) {
            return "--sound-offset must be a time from -60 to 60 s (later than the pictures, or earlier with "
                   "-)";
        }
        shape.offset = early ? -*value : *value;
    }
    if (const auto text = arguments.Value("--loudness")) {
        if (*text == "off") {
            // "off" clears the target. Leaving the option out is different: the loudness already
            // in the settings then stands.
            shape.loudness.reset();
        } else {
            std::string_view number = *text;
            // The unit may follow the number directly, as in "-16LUFS". With a space between them,
            // the space is left over and Number refuses the text.
            if (number.ends_with("LUFS") || number.ends_with("lufs")) {
                number.remove_suffix(4);
            }
            const auto value = Number(number);
            if (!value || *value < media::SoundShape::kMinLoudness ||
                *value > media::SoundShape::kMaxLoudness) {
                return "--loudness must be a loudness from -40 to -5 LUFS, or off";
            }
            shape.loudness = *value;
        }
    }
    for (const auto& [option, into] :
         {std::pair{"--fade-in", &shape.fadeIn}, std::pair{"--fade-out", &shape.fadeOut}}) {
        // ReadTime fills this local first, so a fade in the settings is overwritten only when its
        // own option was given.
        std::optional<double> value;
        if (auto read = ReadTime(arguments, option, value); !read) {
            return read;
        }
        if (value) {
            *into = *value;
        }
    }
    if (const auto format = arguments.Value("--sound-format")) {
        if (*format != "chat" && *format != "full") {
            return "--sound-format must be chat (22050 Hz mono) or full (the source's rate, at most two "
                   "channels)";
        }
        // Only the two accepted words get this far, so whatever is not "chat" is "full".
        shape.format = *format == "chat" ? media::SoundFormat::Chat : media::SoundFormat::Full;
    }
    if (arguments.Has("--keep-pitch") && arguments.Has("--chipmunk")) {
        return "--keep-pitch and --chipmunk cannot both be given: a speed keeps the pitch or changes it";
    }
    // Unlike the values above, this is written on every call: without --chipmunk the pitch is
    // kept, whatever the settings held before. --keep-pitch itself matters only for the clash test
    // and for soundGiven.
    shape.keepPitch = !arguments.Has("--chipmunk");
    return {};
}

} // namespace

// Fills the limits on side, length and bytes from the options that were typed and leaves the
// others alone. The flags in settings.given let later code tell a typed limit from a default of
// the same value; --max-bytes sets no such flag.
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
        // Only plain seconds are read here, so "1:30" is refused, unlike in the options that go
        // through ReadTime.
        const auto value = Seconds(*seconds);
        if (!value) {
            return "--max-seconds must be a number of seconds above 0 and at most 3600";
        }
        settings.maxSeconds = *value;
        settings.given.maxSeconds = true;
    }
    if (const auto bytes = arguments.Value("--max-animation-bytes")) {
        // 0xFFFFFFFF is 4294967295, one byte short of 4 GiB, so the cast to size_t loses nothing
        // even where size_t has 32 bits.
        const auto value = WholeNumber(*bytes, 0xFFFFFFFFull);
        if (!value) {
            return "--max-animation-bytes must be a whole number of bytes above 0, under 4 GiB";
        }
        settings.maxAnimationBytes = static_cast<std::size_t>(*value);
        settings.given.maxAnimationBytes = true;
    }
    if (const auto bytes = arguments.Value("--max-bytes")) {
        const auto value = WholeNumber(*bytes, 0xFFFFFFFFull);
        if (!value) {
            return "--max-bytes must be a whole number of bytes above 0, under 4 GiB";
        }
        settings.maxBytes = static_cast<std::size_t>(*value);
    }
    return {};
}

// Reads the cut, crop, speed, direction and caption into settings.edit, then passes the same
// settings on for the sound. Options that contradict each other are refused before either value is
// stored.
Status<std::string> ReadEditOptions(const CommandArguments& arguments, ImportSettings& settings) {
    media::ClipEdit& edit = settings.edit;
    if (auto read = ReadTime(arguments, "--start", edit.start); !read) {
        return read;
    }
    if (arguments.Value("--end") && arguments.Value("--length")) {
        return "--end and --length cannot both be given: the span ends at one of them";
    }
    double end = 0;
    if (auto read = ReadTime(arguments, "--end", end); !read) {
        return read;
    }
    double length = 0;
    if (auto read = ReadTime(arguments, "--length", length); !read) {
        return read;
    }
    // The options are looked up again because end and length start at 0 and cannot show whether
    // they were given. A length counts from the start read above: "--start 2 --length 3" gives an
    // end of 5.
    if (arguments.Value("--end")) {
        edit.end = end;
    } else if (arguments.Value("--length")) {
        // ReadTime lets 0 through, but a length of 0 would leave an empty span.
        if (!(length > 0)) {
            return "--length must be a time above 0, up to 3600 s";
        }
        edit.end = edit.start + length;
    }
    if (arguments.Value("--crop") && arguments.Value("--aspect")) {
        return "--crop and --aspect cannot both be given: the crop is the box, or the largest centred box of "
               "the proportion";
    }
    if (const auto crop = arguments.Value("--crop")) {
        const auto values = Numbers(*crop, 4, 0, 65535);
        // Numbers applies one range to all four values. Since 0 is right for the left and top
        // edges, the width and height need their own test against it.
        if (!values || (*values)[0] == 0 || (*values)[1] == 0) {
            return "--crop must be W:H:X:Y, the box's width and height (at least 1) and its left and top, in "
                   "whole pixels of the upright picture";
        }
        // The option gives the size first and CropBox takes the position first, hence the swapped
        // indexes: "320:240:10:20" becomes x 10, y 20, width 320, height 240.
        edit.crop = media::CropBox{(*values)[2], (*values)[3], (*values)[0], (*values)[1]};
    }
    if (const auto aspect = arguments.Value("--aspect")) {
        const auto values = Numbers(*aspect, 2, 1, 100);
        if (!values) {
            return "--aspect must be A:B, two whole numbers from 1 to 100 (16:9, 1:1)";
        }
        edit.aspect = media::Aspect{(*values)[0], (*values)[1]};
    }
    if (const auto speed = arguments.Value("--speed")) {
        std::string_view text = *speed;
        // One trailing x is dropped, so "2x" and "2" mean the same. "x" alone leaves empty text,
        // which Number refuses.
        if (!text.empty() && (text.back() == 'x' || text.back() == 'X')) {
            text.remove_suffix(1);
        }
        const auto value = Number(text);
        if (!value || *value < media::ClipEdit::kMinSpeed || *value > media::ClipEdit::kMaxSpeed) {
            return "--speed must be a number from 0.25 to 4";
        }
        edit.speed = *value;
    }
    // Both switches are written outright, so leaving one out clears whatever the settings held.
    edit.reverse = arguments.Has("--reverse");
    edit.boomerang = arguments.Has("--boomerang");
    const EditWords words = EditWords::Of(arguments);
    if (const auto at = arguments.Value("--caption-at")) {
        if (*at != "top" && *at != "bottom") {
            return "--caption-at must be top or bottom";
        }
        if (!words.caption) {
            return "--caption-at needs a --caption";
        }
    }
    if (words.caption) {
        if (words.caption->empty() || words.caption->find('\n') != std::string::npos) {
            return "--caption must be one line of text";
        }
        // Without --caption-at the caption goes to the bottom. The CaptionPainter is a temporary
        // that is gone after this statement, so what Painter() returns must not depend on it still
        // being there.
        edit.overlay =
            CaptionPainter(QString::fromStdString(*words.caption),
                           words.captionAtTop ? CaptionPainter::Place::Top : CaptionPainter::Place::Bottom)
                .Painter();
    }
    // The sound comes last, so a mistake in the picture options is the one reported when there are
    // both.
    return ReadSoundOptions(arguments, settings);
}

// Keeps what the settings can no longer tell: that the end came from a length, and the caption's
// text, which they hold only as a painter. Nothing is validated here; a wrong word for
// --caption-at simply counts as not top.
EditWords EditWords::Of(const CommandArguments& arguments) {
    EditWords words;
    words.lengthGiven = arguments.Value("--length").has_value();
    words.caption = arguments.Value("--caption");
    words.captionAtTop = arguments.Value("--caption-at") == std::optional<std::string>("top");
    return words;
}

// Reads plain seconds, or minutes and seconds split at the first colon. "01:02.5" gives 1 and 2.5,
// so 62.5. After a colon the seconds must be under 60 and the minutes whole, while a plain "90" is
// fine. A second colon is refused, so hours cannot be written. Both forms meet at the same range
// check: "60:00" is 3600 and passes, "60:01" does not.
std::optional<double> ParseTime(const std::string& text) {
    const std::size_t colon = text.find(':');
    std::optional<double> seconds;
    if (colon == std::string::npos) {
        seconds = Number(text);
    } else {
        const auto minutes = Number(std::string_view(text).substr(0, colon));
        const auto rest = Number(std::string_view(text).substr(colon + 1));
        if (minutes && rest && *minutes >= 0 && *minutes == std::floor(*minutes) && *rest >= 0 &&
            *rest < 60 && text.find(':', colon + 1) == std::string::npos) {
            seconds = *minutes * 60 + *rest;
        }
    }
    if (!seconds || *seconds < 0 || *seconds > 3600) {
        return std::nullopt;
    }
    return seconds;
}

// Words the mistakes that only the source could reveal, naming the options as they were typed. Any
// other failure also ends in an empty status, so success here does not mean that the conversion
// worked; the caller still has to look at conversion.failure.
Status<std::string> CheckEdit(const PartConversion& conversion, const EditWords& words) {
    if (conversion.failure && conversion.failure->error() == media::MediaError::EditOutside) {
        std::string detail = conversion.failure->detail();
        // The first word of the detail is taken as an option name without its dashes. A detail
        // that begins with "end " is reported under --end, or under --length when the end was
        // worked out from a length. Without a space find gives npos, and the whole detail becomes
        // the name.
        const std::size_t space = detail.find(' ');
        const std::string part = detail.substr(0, space);
        const std::string option = part == "end" && words.lengthGiven ? "--length" : "--" + part;
        return "The file " + conversion.file.path.native() + " cannot be cut so: " + option +
               detail.substr(part.size()) + ".";
    }
    if (words.caption && conversion.animation) {
        // This painter is built only to measure; the one for drawing was made in ReadEditOptions.
        // The size to test is that of the stored pictures, known only once the conversion has run.
        const CaptionPainter caption(QString::fromStdString(*words.caption), CaptionPainter::Place::Bottom);
        if (!caption.Fits(conversion.animation->width, conversion.animation->height)) {
            return "The caption is too long: --caption must fit across the stored " +
                   std::to_string(conversion.animation->width) + " x " +
                   std::to_string(conversion.animation->height) + " pictures at " +
                   std::to_string(CaptionPainter::kSmallestPixels) +
                   " pixels; shorten it or store them larger";
        }
    }
    return {};
}

// Gives a rough size in decimal units: megabytes with one decimal from 1,000,000 bytes up, whole
// kilobytes below that. 1,234,567 becomes "1.2 MB" and 2,600 becomes "3 kB". Small files would
// round to 0, so the least shown is "1 kB", even for 0 bytes.
std::string AboutBytes(std::uint64_t bytes) {
    // The largest 64-bit count prints as 19 characters, well within this buffer.
    char text[32];
    if (bytes >= 1'000'000) {
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.0f kB", std::max(1.0, std::round(double(bytes) / 1e3)));
    }
    return text;
}

// Lists each quality the report marks as lowered, with the value it ended at, in the order rate,
// colours, pixels. It only appends, so a second report adds its entries after those of the first.
void BudgetKept::AddAnimation(const media::AnimationReport& report) {
    if (report.rateLowered) {
        gaveUp.push_back("the frame rate (" + media::AnimationReport::Number(report.FrameRate()) + " fps)");
    }
    if (report.coloursLowered) {
        gaveUp.push_back("colours (" + std::to_string(report.colours) + ")");
    }
    if (report.sizeLowered) {
        gaveUp.push_back("pixels (" + std::to_string(report.width) + " x " + std::to_string(report.height) +
                         ")");
    }
}

// Uses budget, bytes and gaveUp as they stand, so they must be filled in before the call. A budget
// of 50000, a result of 48210 bytes and one entry give "held to --max-bytes 50000: 48210 bytes;
// gave up colours (64)".
std::string BudgetKept::Line() const {
    std::string line =
        "held to --max-bytes " + std::to_string(budget) + ": " + std::to_string(bytes) + " bytes; ";
    if (gaveUp.empty()) {
        return line + "nothing given up";
    }
    line += "gave up ";
    for (std::size_t i = 0; i < gaveUp.size(); ++i) {
        line += (i == 0 ? "" : ", ") + gaveUp[i];
    }
    return line;
}

// Gives the facts of Line() as separate fields; gaveUp is an empty array when nothing was lowered.
QJsonObject BudgetKept::Json() const {
    QJsonArray given;
    for (const std::string& what : gaveUp) {
        given.append(ToQString(what));
    }
    return QJsonObject{
        {"maxBytes", static_cast<qint64>(budget)}, {"bytes", static_cast<qint64>(bytes)}, {"gaveUp", given}};
}

// Builds one flat object: the fields common to both kinds first, then those of the animation or
// the sound. The two share keys such as "part", "seconds" and "cut", so with both set the sound's
// values would replace the animation's. With neither set there is no "part" key.
QJsonObject ConversionJson(const PartConversion& conversion) {
    QJsonObject object;
    object["file"] = ToQString(conversion.file.path.native());
    object["converted"] = conversion.converted;
    // QJsonValue has no unsigned 64-bit form, hence the cast to qint64 for sizes and counts like
    // this one.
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
        // The "edit" key exists only for an edited animation. Inside it "crop" is present either
        // way, and null when no box was set.
        if (a->edit) {
            QJsonObject kept;
            kept["start"] = a->edit->start;
            kept["end"] = a->edit->end;
            if (a->edit->crop) {
                const media::CropBox& box = *a->edit->crop;
                kept["crop"] =
                    QJsonObject{{"width", box.width}, {"height", box.height}, {"x", box.x}, {"y", box.y}};
            } else {
                kept["crop"] = QJsonValue();
            }
            kept["speed"] = a->edit->speed;
            kept["reverse"] = a->edit->reverse;
            kept["boomerang"] = a->edit->boomerang;
            kept["caption"] = a->edit->overlay;
            kept["line"] = ToQString(a->EditLine());
            object["edit"] = kept;
        }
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
        // For a sound both keys carry the same figure, whereas an animation reports two separate
        // ones.
        object["keptSeconds"] = s->Seconds();
        object["seconds"] = s->Seconds();
        object["fromClip"] = s->fromClip;
        object["cut"] = s->cut;
        object["truncated"] = s->truncated;
        // Edited and shaped are tested separately, so a sound may have the keys of one, both or
        // neither, and a reader of the JSON has to allow for missing ones.
        if (s->edited) {
            object["edit"] = QJsonObject{{"start", s->keptStart},
                                         {"end", s->keptEnd},
                                         {"speed", s->speed},
                                         {"reverse", s->reversed},
                                         {"boomerang", s->boomerang}};
        }
        if (s->shaped) {
            // A level that is absent becomes null, because 0 would read as a real measurement.
            const auto decibels = [](const std::optional<double>& value) {
                return value ? QJsonValue(*value) : QJsonValue();
            };
            object["loudness"] = QJsonObject{{"target", decibels(s->loudnessTarget)},
                                             {"before", decibels(s->loudnessBefore)},
                                             {"after", decibels(s->loudnessAfter)},
                                             {"truePeak", decibels(s->truePeakAfter)},
                                             {"levelled", s->levelled}};
            object["fadeIn"] = s->fadeIn;
            object["fadeOut"] = s->fadeOut;
            object["offset"] = s->offset;
            object["format"] = ToQString(s->format);
            object["keepPitch"] = s->keepPitch;
        }
    }
    return object;
}

// Prints a headline and, two spaces deeper, a line for each change. A file that was not converted
// prints nothing at all.
void PrintConversion(const PartConversion& conversion, std::ostream& out, std::string_view indent) {
    if (!conversion.converted) {
        return;
    }
    // Whatever has no animation is called a WAV, which relies on a converted file being one or the
    // other.
    out << indent << "converted " << conversion.file.path.native() << " to "
        << (conversion.animation ? "a GIF" : "a WAV") << " of " << conversion.file.bytes.size() << " bytes\n";
    for (const std::string& change : conversion.Changes()) {
        out << indent << "  " << change << "\n";
    }
}

} // namespace korvel
