/*
 * Keeps a clip's editing choices within what the clip allows and derives from them the
 * conversion's edit, the stored size, length and rate, and the sound's span and byte count.
 * Setters clamp or snap on entry, so the calculations read the members without checking them
 * again. The limits lean on each other: a span's start is bounded by its end and the end by its
 * start, so code that replaces both resets the start, then sets the end, then the start. The sound
 * reads the pictures' span until it is made separate, and its changes are judged against a
 * snapshot taken when its source is set.
 */
#include "editor/ClipEditorModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "media/AnimationImporter.h"
#include "media/FrameTimeline.h"

namespace korvel {

namespace {

// Clips that state no rate are taken as this.
constexpr double kAssumedRate = 25;

// A time is on the clip's end when it is this close to it.
constexpr double kSameTime = 1e-6;

} // namespace

// Members initialise in their declared order, which puts the length and the picture size before
// the default end and the crop that use them. With a default of 5 seconds, a 10 second clip opens
// with its end at 5 and a 3 second clip at 3.
ClipEditorModel::ClipEditorModel(double seconds, double frameRate, int width, int height,
                                 double defaultSeconds, int maxSide)
    : m_dSeconds(std::max(0.0, seconds)), m_dFrameRate(frameRate > 0 ? frameRate : 0),
      m_nWidth(std::max(1, width)), m_nHeight(std::max(1, height)),
      m_dDefaultOut(std::min(m_dSeconds, std::max(kGrid, defaultSeconds))),
      m_nDefaultMaxSide(std::clamp(maxSide, kLeastMaxSide, kMostMaxSide)),
      m_dOut(m_dDefaultOut), m_crop{0, 0, m_nWidth, m_nHeight}, m_nMaxSide(m_nDefaultMaxSide),
      m_dSoundSeconds(m_dSeconds) {}

// Rounds to the nearest step: 1.23 / 0.05 is 24.6, which rounds to 25 and gives 1.25. The product
// is floating point, so compare times with kSameTime rather than exactly.
double ClipEditorModel::Snap(double seconds) {
    return std::round(seconds / kGrid) * kGrid;
}

void ClipEditorModel::SetPosition(double seconds) {
    m_dPosition = std::clamp(seconds, 0.0, m_dSeconds);
}

void ClipEditorModel::SetIn(double seconds) {
    // The inner max keeps the upper limit from falling below 0 when the end is less than a step
    // in, since std::clamp needs ordered limits. With the end at 2.0, asking for 3.0 gives 1.95.
    m_dIn = std::clamp(Snap(seconds), 0.0, std::max(0.0, m_dOut - kGrid));
}

void ClipEditorModel::SetOut(double seconds) {
    // The clip's end is taken as it is because it need not lie on the grid: 2.02 would snap to
    // 2.00 and lose the last pictures.
    double out = seconds >= m_dSeconds - kSameTime ? m_dSeconds : std::min(Snap(seconds), m_dSeconds);
    m_dOut = std::clamp(out, std::min(m_dSeconds, m_dIn + kGrid), m_dSeconds);
}

void ClipEditorModel::Press(TimelineKey key, bool shift) {
    // The position moves by whole pictures and is not snapped; only marking snaps. At 25 pictures
    // a second one step forward from 0 is 0.04, and marking the start there gives 0.05.
    const double picture = 1 / (m_dFrameRate > 0 ? m_dFrameRate : kAssumedRate);
    const double step = shift ? 1.0 : picture;
    switch (key) {
    case TimelineKey::MarkIn:
        SetIn(m_dPosition);
        break;
    case TimelineKey::MarkOut:
        SetOut(m_dPosition);
        break;
    case TimelineKey::Back:
        SetPosition(m_dPosition - step);
        break;
    case TimelineKey::Forward:
        SetPosition(m_dPosition + step);
        break;
    }
}

std::pair<int, int> ClipEditorModel::PresetSize(CropPreset preset, int width, int height) {
    int across = 0;
    int down = 0;
    switch (preset) {
    case CropPreset::Free:
        return {width, height};
    case CropPreset::Square:
        across = down = 1;
        break;
    case CropPreset::Portrait4x5:
        across = 4;
        down = 5;
        break;
    case CropPreset::Tall9x16:
        across = 9;
        down = 16;
        break;
    case CropPreset::Wide16x9:
        across = 16;
        down = 9;
        break;
    }
    // Compares the proportions by cross-multiplying, in 64 bits so that large sizes don't
    // overflow. For 9:16 in 1920x1080, 1920 * 16 exceeds 1080 * 9, so the height stays 1080 and
    // the width becomes 607, rounded down to stay inside the picture.
    if (std::int64_t{width} * down >= std::int64_t{height} * across) {
        return {std::max(1, static_cast<int>(std::int64_t{height} * across / down)), height};
    }
    return {width, std::max(1, static_cast<int>(std::int64_t{width} * down / across))};
}

void ClipEditorModel::SetPreset(CropPreset preset) {
    m_preset = preset;
    const auto [width, height] = PresetSize(preset, m_nWidth, m_nHeight);
    m_crop = {(m_nWidth - width) / 2, (m_nHeight - height) / 2, width, height};
}

void ClipEditorModel::SetCrop(media::CropBox box) {
    // A picture smaller than kLeastCropSide lowers the minimum to its own shorter side, so the
    // clamps below never get a minimum above their maximum.
    const int least = std::min({kLeastCropSide, m_nWidth, m_nHeight});
    box.width = std::clamp(box.width, least, m_nWidth);
    box.height = std::clamp(box.height, least, m_nHeight);
    if (m_preset != CropPreset::Free) {
        // The preset's box at the most this width, then no taller than the picture.
        const auto [fullWidth, fullHeight] = PresetSize(m_preset, m_nWidth, m_nHeight);
        // From here the width decides and the height asked for is dropped: with Square in
        // 1920x1080, a box of 400x100 becomes 400x400.
        box.width = std::min(box.width, fullWidth);
        box.height = std::max(1, static_cast<int>(std::lround(double(box.width) * fullHeight / fullWidth)));
        if (box.height > m_nHeight) {
            box.height = m_nHeight;
            box.width =
                std::max(1, static_cast<int>(std::lround(double(box.height) * fullWidth / fullHeight)));
        }
    }
    // The place is limited last, since its range depends on the final size; a box hanging over the
    // edge is moved back in, not cut.
    box.x = std::clamp(box.x, 0, m_nWidth - box.width);
    box.y = std::clamp(box.y, 0, m_nHeight - box.height);
    m_crop = box;
}

void ClipEditorModel::SetMaxSide(int side) {
    m_nMaxSide = std::clamp(side, kLeastMaxSide, kMostMaxSide);
}

void ClipEditorModel::SetSpeed(double speed) {
    m_dSpeed = std::clamp(speed, media::ClipEdit::kMinSpeed, media::ClipEdit::kMaxSpeed);
}

media::ClipEdit ClipEditorModel::Edit(media::OverlayPainter caption) const {
    media::ClipEdit edit;
    edit.start = m_dIn;
    // The span a conversion takes without an edit is no edit: the clip's first seconds.
    if (m_dIn != 0 || std::abs(m_dOut - m_dDefaultOut) > kSameTime) {
        // The end is also stated when only the start has moved: with a default end of 5, a span
        // from 1 to 5 sets both.
        edit.end = m_dOut;
    }
    if (m_crop != media::CropBox{0, 0, m_nWidth, m_nHeight}) {
        edit.crop = m_crop;
    }
    edit.speed = m_dSpeed;
    edit.reverse = m_bReverse;
    edit.boomerang = m_bBoomerang;
    if (!m_strCaption.empty()) {
        edit.overlay = std::move(caption);
    }
    return edit;
}

bool ClipEditorModel::Changed() const {
    // Edit drops the painter when no caption is typed, so passing one here makes a typed caption
    // count as a change. The stored size is compared apart because the edit does not carry it.
    return !Edit([](int, int) { return media::RgbaImage(); }).IsNone() || m_nMaxSide != m_nDefaultMaxSide;
}

std::pair<int, int> ClipEditorModel::StoredSize() const {
    return media::AnimationImporter::FitSize(m_crop.width, m_crop.height, m_nMaxSide);
}

double ClipEditorModel::StoredSeconds() const {
    const double once = SpanSeconds() / m_dSpeed;
    if (!m_bBoomerang) {
        return once;
    }
    // Back again without the turning picture twice, nor the first one again at the end.
    const double picture = 1 / StoredRate();
    // At 10 stored pictures a second, a 2 second span has 20 pictures out and 18 back, so 4 - 0.2
    // = 3.8 seconds. The max keeps a span of one or two pictures from coming out shorter than a
    // single pass.
    return std::max(once, 2 * once - 2 * picture);
}

double ClipEditorModel::StoredRate() const {
    return 1 / media::FrameTimeline::PictureSeconds(m_dFrameRate > 0 ? m_dFrameRate : kAssumedRate, m_dSpeed);
}

ClipEditorModel::Choices ClipEditorModel::Chosen() const {
    // The values are matched to the fields of Choices by position, so a field added or moved there
    // must be added or moved here too. The playing position is not part of them.
    return {m_dIn,      m_dOut,       m_preset,     m_crop,          m_nMaxSide, m_dSpeed,
            m_bReverse, m_bBoomerang, m_strCaption, m_bCaptionAtTop, m_sound};
}

void ClipEditorModel::Restore(const Choices& chosen) {
    // The end first: the start is kept a grid step before it.
    m_dIn = 0;
    // With the start at 0, the old span can't hold the new end back: an old start of 4 would push
    // an end of 2 up to 4.05.
    SetOut(chosen.out);
    SetIn(chosen.in);
    // Set before the crop, because SetCrop fits the box to the current preset. SetPreset is not
    // needed, as the box it would centre is replaced at once.
    m_preset = chosen.preset;
    SetCrop(chosen.crop);
    SetMaxSide(chosen.maxSide);
    SetSpeed(chosen.speed);
    m_bReverse = chosen.reverse;
    m_bBoomerang = chosen.boomerang;
    m_strCaption = chosen.caption;
    m_bCaptionAtTop = chosen.captionAtTop;
    const SoundChoices& sound = chosen.sound;
    // Comes before the span and offset, since SetSoundOffset stores 0 while the sound is linked.
    // The test below reads the model's own flag, which stays true for a sound alone whatever was
    // chosen.
    SetSeparateSound(sound.separate);
    if (m_sound.separate) {
        m_sound.in = 0;
        SetSoundOut(sound.out);
        SetSoundIn(sound.in);
        SetSoundOffset(sound.offset);
    }
    m_sound.keepPitch = sound.keepPitch;
    m_sound.evenLoudness = sound.evenLoudness;
    SetLoudnessTarget(sound.loudnessTarget);
    SetFadeIn(sound.fadeIn);
    SetFadeOut(sound.fadeOut);
    m_sound.format = sound.format;
}

double ClipEditorModel::SourceTimeAt(double seconds) const {
    const double once = SpanSeconds() / m_dSpeed;
    double into = std::max(0.0, seconds);
    bool backwards = m_bReverse;
    if (m_bBoomerang && into >= once && once > 0) {
        into = std::max(0.0, 2 * once - into);
        backwards = !backwards;
    }
    into = std::min(into, once);
    // Turns playing time into clip time. For a span from 2 to 6 at speed 2, half a second in is 3
    // forwards and just under 5 in reverse.
    const double source = into * m_dSpeed;
    // Just short of the end: the end itself starts no picture of the span.
    return backwards ? std::max(m_dIn, m_dOut - source - kSameTime)
                     : std::min(m_dIn + source, m_dOut - kSameTime);
}

void ClipEditorModel::SetSoundSource(double seconds, int rate, int channels) {
    m_dSoundSeconds = std::max(0.0, seconds);
    m_nSoundRate = rate > 0 ? rate : kAssumedSoundRate;
    m_nSoundChannels = channels > 0 ? channels : kAssumedSoundChannels;
    // Fits a separate span to the new length, end first: a span of 8 to 10 in a sound now 5
    // seconds long becomes 4.95 to 5.
    if (m_sound.separate) {
        SetSoundOut(m_sound.out);
        SetSoundIn(m_sound.in);
    }
    SetSoundPosition(m_dSoundPosition);
    // The choices held now become what SoundChanged compares with, so a call after edits or
    // Restore makes those count as unchanged.
    m_openedSound = m_sound;
}

void ClipEditorModel::SetSoundOnly() {
    m_bSoundOnly = true;
    m_sound.separate = true;
    m_sound.in = 0;
    // Takes the length known at this moment, so set the sound's source first; a longer source set
    // later does not widen the span.
    m_sound.out = m_dSoundSeconds;
    m_sound.offset = 0;
    m_openedSound = m_sound;
}

SoundChoices ClipEditorModel::Sound() const {
    SoundChoices sound = m_sound;
    const double kept = KeptSoundSeconds();
    // Shortened in the copy only. A 3 second fade reads as 2 while 2 seconds are kept, and as 3
    // again once the span is widened.
    sound.fadeIn = std::min(sound.fadeIn, kept);
    sound.fadeOut = std::min(sound.fadeOut, kept);
    return sound;
}

void ClipEditorModel::SetSeparateSound(bool separate) {
    if (m_bSoundOnly || separate == m_sound.separate) {
        return;
    }
    if (separate) {
        // Opens the span fully first, so that limits left from an earlier separate span don't hold
        // back the new one. Pictures from 2 to 6 over a 5 second sound give 2 to 5.
        m_sound.in = 0;
        m_sound.out = m_dSoundSeconds;
        SetSoundOut(m_dOut);
        SetSoundIn(m_dIn);
        m_dSoundPosition = m_sound.in;
    } else {
        m_sound.offset = 0;
    }
    m_sound.separate = separate;
}

void ClipEditorModel::SetSoundIn(double seconds) {
    m_sound.in = std::clamp(Snap(seconds), 0.0, std::max(0.0, m_sound.out - kGrid));
}

void ClipEditorModel::SetSoundOut(double seconds) {
    const double end = m_dSoundSeconds;
    const double out = seconds >= end - kSameTime ? end : std::min(Snap(seconds), end);
    m_sound.out = std::clamp(out, std::min(end, m_sound.in + kGrid), end);
}

void ClipEditorModel::SetSoundPosition(double seconds) {
    m_dSoundPosition = std::clamp(seconds, 0.0, m_dSoundSeconds);
}

void ClipEditorModel::PressSound(TimelineKey key, bool shift) {
    if (!m_sound.separate) {
        return;
    }
    const double step = shift ? 1.0 : kGrid;
    switch (key) {
    case TimelineKey::MarkIn:
        SetSoundIn(m_dSoundPosition);
        break;
    case TimelineKey::MarkOut:
        SetSoundOut(m_dSoundPosition);
        break;
    case TimelineKey::Back:
        SetSoundPosition(m_dSoundPosition - step);
        break;
    case TimelineKey::Forward:
        SetSoundPosition(m_dSoundPosition + step);
        break;
    }
}

void ClipEditorModel::SetSoundOffset(double seconds) {
    // For a 3 second sound on a 10 second clip the range is -3 to 10.
    m_sound.offset =
        m_sound.separate && !m_bSoundOnly ? std::clamp(seconds, -m_dSoundSeconds, m_dSeconds) : 0;
}

void ClipEditorModel::SetLoudnessTarget(double lufs) {
    m_sound.loudnessTarget = std::clamp(lufs, SoundChoices::kLeastTarget, SoundChoices::kMostTarget);
}

void ClipEditorModel::SetFadeIn(double seconds) {
    m_sound.fadeIn = std::max(0.0, seconds);
}

void ClipEditorModel::SetFadeOut(double seconds) {
    m_sound.fadeOut = std::max(0.0, seconds);
}

// A 4 second picture span at speed 2 keeps 2 seconds of linked sound, while a separate span of 4
// seconds keeps all 4.
double ClipEditorModel::KeptSoundSeconds() const {
    // A separate sound plays at its own speed (media::SoundShape::SpanOf).
    return m_sound.separate ? m_sound.out - m_sound.in : StoredSeconds();
}

std::size_t ClipEditorModel::SoundBytes(SoundFormat format) const {
    if (format == SoundFormat::Chat) {
        return SoundChoices::WavBytes(KeptSoundSeconds(), SoundChoices::kChatRate,
                                      SoundChoices::kChatChannels);
    }
    // The source's rate is kept and its channels are only capped, so a mono source is counted as
    // mono.
    return SoundChoices::WavBytes(KeptSoundSeconds(), m_nSoundRate,
                                  std::min(m_nSoundChannels, SoundChoices::kMostChannels));
}

bool ClipEditorModel::SoundChanged() const {
    return m_sound != m_openedSound;
}

} // namespace korvel
