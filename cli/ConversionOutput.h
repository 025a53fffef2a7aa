#pragma once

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

/// A conversion as JSON: the file, whether it was converted, the bytes made, the changes and the
/// report's figures.
QJsonObject ConversionJson(const PartConversion& conversion);

/// A conversion as text: "converted PATH to a GIF of N bytes", then a line per change indented
/// under it; every line begins with @p indent. Nothing for a file taken as it is.
void PrintConversion(const PartConversion& conversion, std::ostream& out, std::string_view indent = {});

} // namespace korvel
