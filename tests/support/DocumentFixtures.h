#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "gesture/Korvel1Doc.h"
#include "support/FakePrompts.h"
#include "support/PackageFixtures.h"
#include "support/TempDir.h"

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

/// A gesture document on its own, as the program makes a new one (titled Gest1, its recent files
/// collected), with its dialogs answered by the script in prompts.
struct LoneDocument {
    FakePrompts prompts;
    TempDir dir;
    CKorvel1Doc doc;
    std::vector<std::filesystem::path> recentFiles;
    int closeRequests = 0;
    LoneDocument() {
        doc.OnNewDocument();
        doc.SetTitle(QStringLiteral("Gest1"));
        doc.SetRecentFileSink([this](const std::filesystem::path& path) { recentFiles.push_back(path); });
        doc.SetCloseRequest([this] { ++closeRequests; });
    }
    std::filesystem::path Path(const std::string& name) const { return dir / name; }
};

} // namespace korvel::test
