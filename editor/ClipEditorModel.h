#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "editor/SoundChoices.h"
#include "media/ClipEdit.h"

namespace korvel {

/// The crop box's proportions the editor offers.
enum class CropPreset { Free, Square, Portrait4x5, Tall9x16, Wide16x9 };

/// The keys that move the editor's playing position and set its span.
enum class TimelineKey {
    MarkIn,  ///< I: the span starts at the playing position
    MarkOut, ///< O: it ends there
    Back,    ///< Left: one picture back (one second with Shift)
    Forward, ///< Right: one picture on (one second with Shift)
};

/// What the clip editor window edits, without its widgets: the playing position, the span kept,
/// the crop box, the stored size, speed and direction and the caption, and the ClipEdit they
/// make. Span times snap to the GIF's grid of hundredths in steps of kGrid seconds, the step a
/// GIF frame shows for at least.
///
/// The sound follows the span and speed unless it is made separate: it then has a span of its
/// own, on the same grid, and an offset against the pictures. Opened on a sound alone, there are
/// no pictures and the sound's span is all there is.
///
/// Untouched, it makes no edit at all, so that OK without a change converts the clip as before.
class ClipEditorModel {
public:
    /// A clip of @p seconds at @p frameRate (0: not known) whose upright pictures are @p width x
    /// @p height. @p defaultSeconds and @p maxSide are what a conversion without an edit takes
    /// (the first defaultSeconds of the clip, at most maxSide pixels on the longer side).
    ClipEditorModel(double seconds, double frameRate, int width, int height, double defaultSeconds,
                    int maxSide);

    static constexpr double kGrid = 0.05;
    /// The crop box is never smaller than this on a side.
    static constexpr int kLeastCropSide = 8;
    static constexpr int kLeastMaxSide = 16;
    static constexpr int kMostMaxSide = 2048;

    /// @p seconds on the grid.
    static double Snap(double seconds);

    double ClipSeconds() const { return m_dSeconds; }
    double FrameRate() const { return m_dFrameRate; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    double Position() const { return m_dPosition; }
    /// Moves the playing position, kept within the clip.
    void SetPosition(double seconds);
    double In() const { return m_dIn; }
    double Out() const { return m_dOut; }
    double SpanSeconds() const { return m_dOut - m_dIn; }
    /// Sets the span's start (snapped, at least one grid step before its end).
    void SetIn(double seconds);
    /// Sets its end (snapped, or the clip's end; at least one grid step after its start).
    void SetOut(double seconds);
    /// What @p key does; @p shift makes the steps a second.
    void Press(TimelineKey key, bool shift);

    CropPreset Preset() const { return m_preset; }
    /// The largest box of the preset's proportion, centred (Free: the whole picture).
    void SetPreset(CropPreset preset);
    const media::CropBox& Crop() const { return m_crop; }
    /// Sets the crop box, moved and shrunk into the picture and kept to the preset's proportion
    /// (its width rules, unless the height then leaves the picture).
    void SetCrop(media::CropBox box);
    /// The box of @p preset's proportion (none for Free) that fits in @p width x @p height.
    static std::pair<int, int> PresetSize(CropPreset preset, int width, int height);

    int MaxSide() const { return m_nMaxSide; }
    void SetMaxSide(int side);
    double Speed() const { return m_dSpeed; }
    void SetSpeed(double speed);
    bool Reverse() const { return m_bReverse; }
    void SetReverse(bool reverse) { m_bReverse = reverse; }
    bool Boomerang() const { return m_bBoomerang; }
    void SetBoomerang(bool boomerang) { m_bBoomerang = boomerang; }
    const std::string& Caption() const { return m_strCaption; }
    void SetCaption(std::string text) { m_strCaption = std::move(text); }
    bool CaptionAtTop() const { return m_bCaptionAtTop; }
    void SetCaptionAtTop(bool top) { m_bCaptionAtTop = top; }

    /// The edit these settings make; @p caption draws the caption (set only with a caption).
    media::ClipEdit Edit(media::OverlayPainter caption = {}) const;
    /// Whether the edit or the stored size differ from a conversion without an edit.
    bool Changed() const;

    /// The stored pictures' size: the crop box fitted into MaxSide, never enlarged.
    std::pair<int, int> StoredSize() const;
    /// The stored GIF's length in seconds, with its speed and a boomerang's way back.
    double StoredSeconds() const;
    /// The stored GIF's pictures a second: the clip's, at most the GIF grid's 20.
    double StoredRate() const;

    /// What the user chose: the span, the crop, the stored size, speed and direction and the
    /// caption, as the editor is left, to open it again on the same clip as it was.
    struct Choices {
        double in = 0;
        double out = 0;
        CropPreset preset = CropPreset::Free;
        media::CropBox crop;
        int maxSide = 0;
        double speed = 1;
        bool reverse = false;
        bool boomerang = false;
        std::string caption;
        bool captionAtTop = false;
        SoundChoices sound;
        bool operator==(const Choices&) const = default;
    };
    Choices Chosen() const;
    /// Sets the choices @p chosen (kept within this clip, as the setters keep them).
    void Restore(const Choices& chosen);

    /// Where in the clip the preview is @p seconds into the stored GIF's playing (speed,
    /// reverse and boomerang applied to the span).
    double SourceTimeAt(double seconds) const;

    /// A clip's sound is taken at this rate and with these channels until the editor is told
    /// what the source has (the preview's own sound is made at 48 kHz stereo).
    static constexpr int kAssumedSoundRate = 48000;
    static constexpr int kAssumedSoundChannels = 2;

    /// The sound is @p seconds long (the clip's length until told), at @p rate with @p channels.
    void SetSoundSource(double seconds, int rate, int channels);
    double SoundSeconds() const { return m_dSoundSeconds; }
    int SoundRate() const { return m_nSoundRate; }
    int SoundChannels() const { return m_nSoundChannels; }
    /// Makes this an editor of a sound alone: no pictures, the sound's span is its own and the
    /// whole sound until it is moved.
    void SetSoundOnly();
    bool SoundOnly() const { return m_bSoundOnly; }
    /// The choices for the sound; its fades are never longer than the sound kept.
    SoundChoices Sound() const;
    /// Separate: the sound gets a span of its own, starting as the pictures' span; linked, it
    /// follows the pictures again. A sound alone is always separate.
    void SetSeparateSound(bool separate);
    /// The sound's span, seconds into the sound: the pictures' span while linked.
    double SoundIn() const { return m_sound.separate ? m_sound.in : m_dIn; }
    double SoundOut() const { return m_sound.separate ? m_sound.out : m_dOut; }
    /// Its start and end, while separate, kept as the pictures' span is (snapped, within the
    /// sound, at least a grid step long).
    void SetSoundIn(double seconds);
    void SetSoundOut(double seconds);
    /// The position in the sound that the sound's I and O keys take.
    double SoundPosition() const { return m_dSoundPosition; }
    void SetSoundPosition(double seconds);
    /// What @p key does to the sound's span and position: steps of a grid step, a second with
    /// @p shift.
    void PressSound(TimelineKey key, bool shift);
    /// While separate: seconds from the pictures' start to the sound's, within the sound's
    /// length before and the clip's after.
    void SetSoundOffset(double seconds);
    void SetKeepPitch(bool keep) { m_sound.keepPitch = keep; }
    void SetEvenLoudness(bool even) { m_sound.evenLoudness = even; }
    /// The loudness target, within SoundChoices::kLeastTarget to kMostTarget.
    void SetLoudnessTarget(double lufs);
    /// The fades' lengths in seconds, at least 0.
    void SetFadeIn(double seconds);
    void SetFadeOut(double seconds);
    void SetSoundFormat(SoundFormat format) { m_sound.format = format; }
    /// The stored sound's seconds: linked, the stored GIF's; separate, the sound's own span.
    double KeptSoundSeconds() const;
    /// The bytes of the stored WAV in @p format.
    std::size_t SoundBytes(SoundFormat format) const;
    /// Whether the sound's choices differ from those the editor opened with.
    bool SoundChanged() const;
    /// The sound's measured loudness in LUFS, once it is known.
    const std::optional<double>& MeasuredLoudness() const { return m_measuredLoudness; }
    void SetMeasuredLoudness(std::optional<double> lufs) { m_measuredLoudness = lufs; }

private:
    double m_dSeconds;
    double m_dFrameRate;
    int m_nWidth;
    int m_nHeight;
    double m_dDefaultOut;
    int m_nDefaultMaxSide;
    double m_dPosition = 0;
    double m_dIn = 0;
    double m_dOut;
    CropPreset m_preset = CropPreset::Free;
    media::CropBox m_crop;
    int m_nMaxSide;
    double m_dSpeed = 1;
    bool m_bReverse = false;
    bool m_bBoomerang = false;
    std::string m_strCaption;
    bool m_bCaptionAtTop = false;
    double m_dSoundSeconds;
    int m_nSoundRate = kAssumedSoundRate;
    int m_nSoundChannels = kAssumedSoundChannels;
    bool m_bSoundOnly = false;
    double m_dSoundPosition = 0;
    SoundChoices m_sound;
    SoundChoices m_openedSound;
    std::optional<double> m_measuredLoudness;
};

} // namespace korvel
