#pragma once

#include <QString>
#include <filesystem>
#include <string_view>

namespace korvel {

/// File names as the system gives them are bytes, not always UTF-8 (names from old archives are
/// often Latin-1). Qt decodes them lossily, so the program carries a name in a QString through
/// these two functions, which give back the very bytes they were given: valid UTF-8 is decoded
/// as usual, and each byte that is not part of valid UTF-8 becomes a lone surrogate U+DC80 to
/// U+DCFF, which no decoded name can contain (the scheme Python calls "surrogateescape").
QString FileNameFromBytes(std::string_view bytes);

/// The bytes of a name made by FileNameFromBytes (or typed, or from Qt), as a path for the file
/// system calls.
std::filesystem::path FileNameToPath(const QString& name);

} // namespace korvel
