/*
 * Translates the conversion settings into the options of the animation and sound importers, and
 * keeps three of them in the program's settings store. Load and Save share the same keys; the
 * remaining fields live in memory only, so loaded settings have no given flag set and put no
 * bounds on a GIF.
 */
#include "editor/ImportSettings.h"

#include <QString>

#include "platform/ProgramSettings.h"

namespace korvel {

namespace {

const QString kMaxSideKey = QStringLiteral("ImportMaxSide");
const QString kMaxSecondsKey = QStringLiteral("ImportMaxSeconds");
const QString kMaxAnimationBytesKey = QStringLiteral("ImportMaxAnimationBytes");

} // namespace

media::AnimationOptions ImportSettings::AnimationOptions() const {
    media::AnimationOptions options;
    options.maxSide = maxSide;
    options.maxSeconds = maxSeconds;
    // This is the animation's own budget; the whole gesture's maxBytes is not passed on here.
    options.maxBytes = maxAnimationBytes;
    options.budgetOrder = budgetOrder;
    options.edit = edit;
    // Each bound is copied by its own flag: with only maxSide given as 320, gif.maxSide becomes
    // 320 and the other two GIF bounds keep their defaults.
    if (given.maxSide) {
        options.gif.maxSide = maxSide;
    }
    if (given.maxSeconds) {
        options.gif.maxSeconds = maxSeconds;
    }
    if (given.maxAnimationBytes) {
        options.gif.maxBytes = maxAnimationBytes;
    }
    return options;
}

media::AudioImportOptions ImportSettings::AudioOptions() const {
    media::AudioImportOptions options;
    if (given.maxSeconds) {
        options.maxSeconds = maxSeconds;
    }
    // The span takes maxSeconds even when it was not given, unlike the limit above.
    options.edit = media::SoundSpan::Of(edit, maxSeconds);
    options.shape = sound;
    options.shapeStoredAsIs = soundGiven;
    return options;
}

ImportSettings ImportSettings::Load() {
    ImportSettings settings;
    const QSettings stored = ProgramSettings();
    bool ok = false;
    // A missing key or text such as "abc" clears ok, and 0 or -5 fails the second test; either way
    // the default stays.
    if (const int side = stored.value(kMaxSideKey).toInt(&ok); ok && side > 0) {
        settings.maxSide = side;
    }
    if (const double seconds = stored.value(kMaxSecondsKey).toDouble(&ok); ok && seconds > 0) {
        settings.maxSeconds = seconds;
    }
    if (const qulonglong bytes = stored.value(kMaxAnimationBytesKey).toULongLong(&ok); ok && bytes > 0) {
        settings.maxAnimationBytes = static_cast<std::size_t>(bytes);
    }
    return settings;
}

void ImportSettings::Save() const {
    QSettings stored = ProgramSettingsForChange();
    stored.setValue(kMaxSideKey, maxSide);
    stored.setValue(kMaxSecondsKey, maxSeconds);
    if (maxAnimationBytes) {
        stored.setValue(kMaxAnimationBytesKey, static_cast<qulonglong>(*maxAnimationBytes));
    } else {
        // Without the removal, a budget saved earlier would come back at the next Load.
        stored.remove(kMaxAnimationBytesKey);
    }
}

} // namespace korvel
