/*
 * Reads the two block limits from the program's settings, each on its own, so that a bad value for
 * one leaves the other in force.
 */
#include "package/PackageLimitSettings.h"

#include "platform/ProgramSettings.h"

namespace korvel {

namespace {

std::uint64_t Limit(const QSettings& settings, const QString& key, std::uint64_t fallback) {
    bool ok = false;
    const qulonglong value = settings.value(key).toULongLong(&ok);
    // Zero counts as unset: as a limit it would refuse every block that is not empty.
    return ok && value > 0 ? value : fallback;
}

} // namespace

PackageLimits PackageLimitsFromSettings() {
    const QSettings settings = ProgramSettings();
    PackageLimits limits;
    limits.imageBytes = Limit(settings, kMaxImageBytesKey, PackageLimits::kDefaultImageBytes);
    limits.mediaBytes = Limit(settings, kMaxMediaBytesKey, PackageLimits::kDefaultMediaBytes);
    return limits;
}

} // namespace korvel
