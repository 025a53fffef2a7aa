#pragma once

#include <cstdint>
#include <vector>

#include "gesture/Korvel1Doc.h"
#include "support/PackageFixtures.h"

namespace korvel::test {

/// Gives @p doc every part but what the caller leaves out, and marks it modified: a small BMP,
/// "GIF", "RIFF" and the tag line "tag".
inline void FillDocument(CKorvel1Doc& doc, bool button, bool animation, bool sound, bool tagLine) {
    doc.SetButton(button ? BmpBytes() : std::vector<std::uint8_t>{});
    doc.SetAnimation(animation ? std::vector<std::uint8_t>{'G', 'I', 'F'} : std::vector<std::uint8_t>{});
    doc.SetSound(sound ? std::vector<std::uint8_t>{'R', 'I', 'F', 'F'} : std::vector<std::uint8_t>{});
    doc.SetTagLine(tagLine ? "tag" : "");
    doc.SetModifiedFlag(true);
}

} // namespace korvel::test
