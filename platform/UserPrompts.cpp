/*
 * Hands out the prompts in use, the desktop ones or an installed replacement, and wraps FileFilter
 * for filter strings.
 */
#include "platform/UserPrompts.h"

#include "platform/DesktopPrompts.h"
#include "platform/FileFilter.h"

namespace korvel {

namespace {

UserPrompts* g_pInstalled = nullptr;

} // namespace

UserPrompts& UserPrompts::Current() {
    // Built on the first call, even when other prompts are installed.
    static DesktopPrompts desktop;
    return g_pInstalled ? *g_pInstalled : desktop;
}

void UserPrompts::Install(UserPrompts* prompts) {
    // Only the pointer is kept, so the object must outlive its use.
    g_pInstalled = prompts;
}

QString UserPrompts::QtFilter(const QString& filter) {
    return FileFilter::FromNotation(filter).QtForm();
}

QString UserPrompts::FilterEntry(const QString& description, const QStringList& suffixes) {
    return FileFilter::EntryNotation(FileFilter().Add(description, suffixes).Entries().front());
}

QString UserPrompts::AllFilesEntry() {
    return FileFilter::EntryNotation(FileFilter().AddAllFiles().Entries().front());
}

} // namespace korvel
