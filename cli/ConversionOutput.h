#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <QJsonObject>

#include "cli/CommandArguments.h"
#include "editor/ImportSettings.h"
#include "editor/PartConverter.h"
#include "platform/Result.h"

namespace korvel {

/// What `korvel convert` and `korvel pack` share for their conversions: the reading of the
/// options that set them (kImportOptions), and how they tell what each conversion changed.

/// The settings the options on @p arguments choose, the defaults for those not given; or what is
/// wrong with a value ("--max-side must be a whole number above 0").
Status<std::string> ReadImportOptions(const CommandArguments& arguments, ImportSettings& settings);

/// The edit the options on @p arguments give (--start, --crop, --speed, --caption, ...), or
/// what is wrong with a value, naming the option and the range allowed.
Status<std::string> ReadEditOptions(const CommandArguments& arguments, ImportSettings& settings);

/// What the edit options say beyond the settings: how a refusal names them, and the caption
/// whose fit is checked at the size the pictures are stored at.
struct EditWords {
    bool lengthGiven = false; ///< the span's end came from --length
    std::optional<std::string> caption;
    bool captionAtTop = false;

    static EditWords Of(const CommandArguments& arguments);
};

/// Whether @p conversion stands with its edit; when not, why: a span, crop or speed outside the
/// clip, named by its option with the range allowed, or a caption too long for the stored size.
Status<std::string> CheckEdit(const PartConversion& conversion, const EditWords& words);

/// A time on the command line: seconds ("2.5") or minutes and seconds ("01:02.5"), from 0 to
/// 3600 s.
std::optional<double> ParseTime(const std::string& text);

/// A number of bytes as a budget's messages write it: "412 kB", "1.5 MB".
std::string AboutBytes(std::uint64_t bytes);

/// What --max-bytes held a package or a converted file to, and what it gave up for it.
struct BudgetKept {
    std::size_t budget = 0;
    std::size_t bytes = 0; ///< what was made
    std::vector<std::string> gaveUp = {};

    /// Adds what the animation's budget lowered: its frame rate, colours and pixels.
    void AddAnimation(const media::AnimationReport& report);
    /// "held to --max-bytes 500000: 481234 bytes; gave up the sound's format (chat), the frame
    /// rate (10 fps)", or "...; nothing given up".
    std::string Line() const;
    QJsonObject Json() const;
};

/// A conversion as JSON: the file, whether it was converted, the bytes made, the changes and the
/// report's figures.
QJsonObject ConversionJson(const PartConversion& conversion);

/// A conversion as text: "converted PATH to a GIF of N bytes", then a line per change indented
/// under it; every line begins with @p indent. Nothing for a file taken as it is.
void PrintConversion(const PartConversion& conversion, std::ostream& out, std::string_view indent = {});

} // namespace korvel
