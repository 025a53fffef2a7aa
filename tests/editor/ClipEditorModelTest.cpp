/*
 * Checks the clip editor's rules on the model alone, without a window. Calls that set the
 * position, span, crop, speed or sound go in, and the tests read back the values kept, the edit
 * made from them and the sizes foreseen. Most tests run through tables of cases with the expected
 * figures written out. Times for the span lie on a grid of 0.05 s, and the setters move a value
 * out of range to the nearest allowed one instead of refusing it, so the order of calls can decide
 * the result.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/ClipEditorModel.h"

namespace korvel {
namespace {

// A 12 s phone clip standing up, at 30 pictures a second; conversions take 10 s at 480 px.
ClipEditorModel PhoneClip() {
    // The span starts out as 0 to 10 s and not as the whole clip, because the conversion's default
    // length is shorter than the 12 s.
    return ClipEditorModel(12.0, 30, 1080, 1920, 10, 480);
}

// The position moves by pictures or whole seconds and is not snapped; only the marks are. At 2 +
// 1/30 = 2.033 s the nearest grid point is 2.05, and at 3.033 it is 3.05.
TEST(ClipEditorModel, KeysMoveThePositionAndSetTheSpanOnTheGrid) {
    struct Step {
        TimelineKey key;
        bool shift;
        double position; // after the key
        double in;
        double out;
    };
    struct Case {
        const char* name;
        double start; // the position first
        std::vector<Step> steps;
    };
    // A mark that would cross the other one stops a grid step short of it: a start marked at 6
    // with the end at 5 becomes 4.95, and an end marked at 3 with the start at 4 becomes 4.05. The
    // default length is no upper limit, as the end may be marked at 12.
    const Case cases[] = {
        {"one picture on and back",
         2.0,
         {{TimelineKey::Forward, false, 2.0 + 1 / 30.0, 0, 10},
          {TimelineKey::Back, false, 2.0, 0, 10},
          {TimelineKey::Back, true, 1.0, 0, 10}}},
        {"in and out snap to the grid",
         2.0,
         {{TimelineKey::Forward, false, 2.0 + 1 / 30.0, 0, 10},
          {TimelineKey::MarkIn, false, 2.0 + 1 / 30.0, 2.05, 10},
          {TimelineKey::Forward, true, 3.0 + 1 / 30.0, 2.05, 10},
          {TimelineKey::MarkOut, false, 3.0 + 1 / 30.0, 2.05, 3.05}}},
        {"the position stays in the clip",
         11.5,
         {{TimelineKey::Forward, true, 12, 0, 10},
          {TimelineKey::MarkOut, false, 12, 0, 12},
          {TimelineKey::Forward, false, 12, 0, 12}}},
        {"the start never reaches the end",
         5.0,
         {{TimelineKey::MarkOut, false, 5, 0, 5},
          {TimelineKey::Forward, true, 6, 0, 5},
          {TimelineKey::MarkIn, false, 6, 4.95, 5}}},
        {"the end never comes before the start",
         4.0,
         {{TimelineKey::MarkIn, false, 4, 4, 10},
          {TimelineKey::Back, true, 3, 4, 10},
          {TimelineKey::MarkOut, false, 3, 4, 4.05}}},
        {"Shift steps back to the start and no further", 0.4, {{TimelineKey::Back, true, 0, 0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a fresh model, but its steps build on one another, so a step's expected
        // values include the effect of the keys before it.
        ClipEditorModel model = PhoneClip();
        model.SetPosition(c.start);
        for (const Step& step : c.steps) {
            model.Press(step.key, step.shift);
            EXPECT_NEAR(model.Position(), step.position, 1e-9);
            EXPECT_NEAR(model.In(), step.in, 1e-9);
            EXPECT_NEAR(model.Out(), step.out, 1e-9);
        }
    }
}

// A preset takes the largest box of its shape and centres it: 16:9 in 1080 x 1920 is 1080 x 607,
// at (1920 - 607) / 2 = 656 when cut to whole pixels.
TEST(ClipEditorModel, CropPresetsAndMovedBoxesStayInsideThePicture) {
    struct Case {
        CropPreset preset;
        int width; // of the clip
        int height;
        media::CropBox moved; // asked for after the preset
        media::CropBox centred;
        media::CropBox got;
    };
    // For a fixed shape the width asked for decides and the height follows from it: 500 x 900 as a
    // square is 500 x 500. Boxes that are too large shrink to fit, and tiny ones grow, as 2 x 2
    // becomes 8 x 10. A box over the edge is moved back in with its size kept: a free box of 100
    // at 600 in a width of 640 goes to 540.
    const Case cases[] = {
        {CropPreset::Square, 1080, 1920, {500, 1800, 1080, 1080}, {0, 420, 1080, 1080}, {0, 840, 1080, 1080}},
        {CropPreset::Square, 1920, 1080, {-40, -10, 500, 900}, {420, 0, 1080, 1080}, {0, 0, 500, 500}},
        {CropPreset::Wide16x9, 1080, 1920, {0, 0, 5000, 5000}, {0, 656, 1080, 607}, {0, 0, 1080, 607}},
        {CropPreset::Tall9x16, 1920, 1080, {1800, 100, 300, 0}, {656, 0, 607, 1080}, {1620, 100, 300, 534}},
        {CropPreset::Portrait4x5, 640, 480, {10, 10, 2, 2}, {128, 0, 384, 480}, {10, 10, 8, 10}},
        {CropPreset::Free, 640, 480, {600, 470, 100, 100}, {0, 0, 640, 480}, {540, 380, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.preset)) + " " + std::to_string(c.width));
        ClipEditorModel model(3, 25, c.width, c.height, 10, 480);
        model.SetPreset(c.preset);
        EXPECT_EQ(model.Crop(), c.centred);
        // Asked for after the preset, so the box is held to that preset's shape.
        model.SetCrop(c.moved);
        const media::CropBox& box = model.Crop();
        EXPECT_EQ(box, c.got);
        // The bounds are also checked apart from the exact figures, so that a new row with a wrong
        // expectation outside the picture still fails.
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.width, c.width);
        EXPECT_LE(box.y + box.height, c.height);
    }
}

TEST(ClipEditorModel, TheSettingsMakeTheirEdit) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; they work
        // on the model they are given.
        void (*set)(ClipEditorModel&);
        double start;
        // Empty when the end is the default one: the edit then names no end and leaves the length
        // to the conversion.
        std::optional<double> end;
        std::optional<media::CropBox> crop;
        double speed;
        bool reverse;
        bool boomerang;
        bool overlay;
        bool changed;
        std::pair<int, int> stored;
    };
    const Case cases[] = {
        {"nothing changed is no edit",
         [](ClipEditorModel&) {},
         0,
         {},
         {},
         1,
         false,
         false,
         false,
         false,
         {270, 480}},
        {"in and out",
         [](ClipEditorModel& m) {
             // Off the grid on purpose: 2.02 goes down to 2.00 and 5.01 to 5.00.
             m.SetIn(2.02);
             m.SetOut(5.01);
         },
         2.0,
         5.0,
         {},
         1,
         false,
         false,
         false,
         true,
         {270, 480}},
        {"the end moved back to the default is no edit",
         [](ClipEditorModel& m) {
             // The edit depends on where the end stands, not on whether it was ever moved, so
             // returning to 10 counts as unchanged.
             m.SetOut(4);
             m.SetOut(10);
         },
         0,
         {},
         {},
         1,
         false,
         false,
         false,
         false,
         {270, 480}},
        {"square, double speed, backwards",
         [](ClipEditorModel& m) {
             m.SetPreset(CropPreset::Square);
             m.SetSpeed(2);
             m.SetReverse(true);
         },
         0,
         {},
         media::CropBox{0, 420, 1080, 1080},
         2,
         true,
         false,
         false,
         true,
         {480, 480}},
        {"boomerang with a caption, speed kept in range",
         [](ClipEditorModel& m) {
             m.SetBoomerang(true);
             m.SetCaption("hi");
             // Beyond the range, the speed is held at its upper limit of 4.
             m.SetSpeed(9);
         },
         0,
         {},
         {},
         4,
         false,
         true,
         true,
         true,
         {270, 480}},
        {"only the stored size",
         [](ClipEditorModel& m) { m.SetMaxSide(240); },
         0,
         {},
         {},
         1,
         false,
         false,
         false,
         true,
         {135, 240}},
        {"free crop back to the whole picture is none",
         [](ClipEditorModel& m) {
             // Choosing the free crop after a preset starts from the whole picture again, and a
             // crop of the whole picture is no crop in the edit.
             m.SetPreset(CropPreset::Wide16x9);
             m.SetPreset(CropPreset::Free);
         },
         0,
         {},
         {},
         1,
         false,
         false,
         false,
         false,
         {270, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipEditorModel model = PhoneClip();
        c.set(model);
        // A painter is passed in every case, but the edit takes it as its overlay only when a
        // caption is set.
        const media::ClipEdit edit = model.Edit([](int w, int h) { return media::RgbaImage(w, h); });
        EXPECT_NEAR(edit.start, c.start, 1e-9);
        EXPECT_EQ(edit.end.has_value(), c.end.has_value());
        // A failed EXPECT does not end the test, so both ends are checked before they are read.
        if (edit.end && c.end) {
            EXPECT_NEAR(*edit.end, *c.end, 1e-9);
        }
        EXPECT_EQ(edit.crop, c.crop);
        EXPECT_EQ(edit.speed, c.speed);
        EXPECT_EQ(edit.reverse, c.reverse);
        EXPECT_EQ(edit.boomerang, c.boomerang);
        EXPECT_EQ(static_cast<bool>(edit.overlay), c.overlay);
        // Changed covers more than the edit: a different longest side alone leaves the edit empty
        // and still counts as a change.
        EXPECT_EQ(model.Changed(), c.changed);
        EXPECT_EQ(model.StoredSize(), c.stored);
    }
}

// Maps a moment of the stored animation back to a time in the clip. The 2 s from 2 to 4 at double
// speed last 1 s, so 0.5 s in shows 2 + 0.5 * 2 = 3.
TEST(ClipEditorModel, PlayingMapsToTheSpansTimes) {
    ClipEditorModel model = PhoneClip();
    model.SetIn(2);
    model.SetOut(4);
    model.SetSpeed(2);
    EXPECT_NEAR(model.StoredSeconds(), 1.0, 1e-9);
    EXPECT_NEAR(model.SourceTimeAt(0), 2.0, 1e-9);
    EXPECT_NEAR(model.SourceTimeAt(0.5), 3.0, 1e-9);
    // The end of the span is not part of it: even at the last moment the time stays below 4.
    EXPECT_LT(model.SourceTimeAt(1.0), 4.0);
    model.SetReverse(true);
    // Backwards the time counts down from the end: 4 - 0.25 * 2 = 3.5. The wider tolerance allows
    // for a start just below the end.
    EXPECT_NEAR(model.SourceTimeAt(0.25), 3.5, 1e-5);
    model.SetReverse(false);
    model.SetBoomerang(true);
    // Out and back: 1 s each way, less the turning and the first picture once each.
    EXPECT_NEAR(model.StoredSeconds(), 2 - 2 / 20.0, 1e-9);
    // The way back mirrors the way out: 1.5 s in is as far from the start as 2 - 1.5 = 0.5 s,
    // which is 3.0 in the clip.
    EXPECT_NEAR(model.SourceTimeAt(1.5), 3.0, 1e-5);
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

// The sound's rules: linked it is the pictures' span and speed; separate it has its own span,
// kept as the pictures' is (snapped, within the sound, in before out), and an offset within
// the clip; fades are never longer than the sound kept; the bytes come from one rule.
TEST(ClipEditorModel, TheSoundFollowsThePicturesOrItsOwnSpan) {
    // The sound is as long as the clip, 10 s, while the pictures' default span is 3 s; the limits
    // below are those of the sound.
    ClipEditorModel model(10, 25, 640, 360, 3, 480);
    model.SetIn(1);
    model.SetOut(3);
    model.SetSpeed(2);
    EXPECT_FALSE(model.Sound().separate);
    EXPECT_DOUBLE_EQ(model.SoundIn(), 1);
    EXPECT_DOUBLE_EQ(model.SoundOut(), 3);
    // While linked, the sound shares the pictures' speed too: 2 s at double speed keep 1 s.
    EXPECT_DOUBLE_EQ(model.KeptSoundSeconds(), model.StoredSeconds());
    const media::SoundSpan linked = model.Sound().SpanFor(model.Edit(), 3);
    EXPECT_DOUBLE_EQ(linked.start, 1);
    EXPECT_DOUBLE_EQ(linked.end.value_or(-1), 3);
    EXPECT_DOUBLE_EQ(linked.speed, 2);

    model.SetSeparateSound(true);
    EXPECT_DOUBLE_EQ(model.SoundIn(), 1) << "a separate span starts as the pictures'";
    EXPECT_DOUBLE_EQ(model.SoundOut(), 3);
    const struct {
        const char* what;
        double in, out;
        double wantIn, wantOut;
    } spans[] = {
        {"snapped to the grid", 2.02, 4.97, 2.0, 4.95},
        {"clamped to the sound", -3, 50, 0, 10},
        {"the end of the sound exactly", 0, 9.9999999, 0, 10},
        {"in kept before out", 6, 5, 4.95, 5},
    };
    for (const auto& c : spans) {
        SCOPED_TRACE(c.what);
        // Opens the span fully first, so that no case is limited by the marks of the one before.
        // The end is then set before the start, as the last call gives way: with the end at 5, a
        // start of 6 becomes 4.95.
        model.SetSoundIn(0);
        model.SetSoundOut(10);
        model.SetSoundOut(c.out);
        model.SetSoundIn(c.in);
        EXPECT_NEAR(model.SoundIn(), c.wantIn, 1e-9);
        EXPECT_NEAR(model.SoundOut(), c.wantOut, 1e-9);
        // The pictures' speed of 2 is still set, but a separate sound is not shortened by it.
        EXPECT_NEAR(model.KeptSoundSeconds(), c.wantOut - c.wantIn, 1e-9) << "at its own speed";
    }
    // The end goes first here as well, and both values lie on the grid, so they are kept as they
    // are.
    model.SetSoundOut(6);
    model.SetSoundIn(4);
    const media::SoundSpan separate = model.Sound().SpanFor(model.Edit(), 3);
    EXPECT_DOUBLE_EQ(separate.start, 4);
    EXPECT_DOUBLE_EQ(separate.end.value_or(-1), 6);
    EXPECT_DOUBLE_EQ(separate.speed, 1);
    EXPECT_DOUBLE_EQ(model.In(), 1) << "the pictures keep their span";

    // Keys: position steps of a grid step or a second, I and O at the position.
    model.SetSoundPosition(0);
    // One second and one grid step make 1.05 for the start; another second makes 2.05 for the end,
    // which leaves a sound of 1 s for the fades below.
    model.PressSound(TimelineKey::Forward, true);
    model.PressSound(TimelineKey::Forward, false);
    model.PressSound(TimelineKey::MarkIn, false);
    EXPECT_NEAR(model.SoundIn(), 1.05, 1e-9);
    model.PressSound(TimelineKey::Forward, true);
    model.PressSound(TimelineKey::MarkOut, false);
    EXPECT_NEAR(model.SoundOut(), 2.05, 1e-9);

    // The offset may go either way by at most the clip's length of 10 s.
    for (const auto& [offset, want] : {std::pair{-20.0, -10.0}, {2.5, 2.5}, {30.0, 10.0}}) {
        model.SetSoundOffset(offset);
        EXPECT_DOUBLE_EQ(model.Sound().offset, want) << offset;
    }

    // Fades no longer than the sound kept (1 s now), and never negative.
    model.SetFadeIn(5);
    model.SetFadeOut(-1);
    EXPECT_DOUBLE_EQ(model.Sound().fadeIn, 1);
    EXPECT_DOUBLE_EQ(model.Sound().fadeOut, 0);
    // Targets are held between -40 and -5 LUFS; -23 lies inside and stays.
    for (const auto& [lufs, want] : {std::pair{-60.0, -40.0}, {-23.0, -23.0}, {0.0, -5.0}}) {
        model.SetLoudnessTarget(lufs);
        EXPECT_DOUBLE_EQ(model.Sound().loudnessTarget, want);
    }

    // Linked again: the offset goes, the pictures' span rules.
    model.SetSeparateSound(false);
    // Back on the pictures' span, the start is their 1 again and not the 1.05 marked for the
    // separate sound.
    EXPECT_DOUBLE_EQ(model.Sound().offset, 0);
    EXPECT_DOUBLE_EQ(model.SoundIn(), 1);
}

TEST(ClipEditorModel, TheSoundsDefaultsAndBytes) {
    const SoundChoices defaults;
    EXPECT_FALSE(defaults.separate);
    EXPECT_TRUE(defaults.keepPitch);
    EXPECT_TRUE(defaults.evenLoudness);
    EXPECT_DOUBLE_EQ(defaults.loudnessTarget, -16);
    EXPECT_DOUBLE_EQ(defaults.fadeIn, 0.010);
    EXPECT_DOUBLE_EQ(defaults.fadeOut, 0.010);
    EXPECT_EQ(defaults.format, SoundFormat::Full);

    const struct {
        double seconds;
        int rate, channels;
        std::size_t bytes;
    } sizes[] = {{20, 22050, 1, 882044}, {20, 44100, 2, 3528044}, {0, 44100, 2, 44}, {0.5, 8000, 1, 8044}};
    // A WAV is a header of 44 bytes and two bytes per sample and channel: 20 s at 22050 mono are
    // 20 * 22050 * 2 + 44 = 882044. No sound at all still takes the header.
    for (const auto& c : sizes) {
        EXPECT_EQ(SoundChoices::WavBytes(c.seconds, c.rate, c.channels), c.bytes) << c.seconds;
    }
    ClipEditorModel model(30, 25, 64, 48, 20, 480);
    // The source is 30 s long with six channels, but the span kept is the default 20 s. Chat comes
    // to the size of 22050 mono, full to that of 44100 stereo.
    model.SetSoundSource(30, 44100, 6);
    EXPECT_EQ(model.SoundBytes(SoundFormat::Chat), 882044u);
    EXPECT_EQ(model.SoundBytes(SoundFormat::Full), 3528044u) << "at most two channels";

    // A sound alone: its span is the whole sound, separate, with no offset; untouched it is
    // unchanged.
    ClipEditorModel alone(4, 0, 0, 0, 4, 480);
    // Has to come before the checks on the span: it makes the sound separate for good, as there
    // are no pictures to link it to.
    alone.SetSoundOnly();
    alone.SetSoundSource(4, 8000, 1);
    EXPECT_TRUE(alone.Sound().separate);
    EXPECT_DOUBLE_EQ(alone.SoundIn(), 0);
    EXPECT_DOUBLE_EQ(alone.SoundOut(), 4);
    EXPECT_FALSE(alone.SoundChanged());
    // Neither call has an effect on a sound alone: it stays separate with an offset of 0, and
    // nothing counts as changed.
    alone.SetSeparateSound(false);
    alone.SetSoundOffset(1);
    EXPECT_TRUE(alone.Sound().separate);
    EXPECT_DOUBLE_EQ(alone.Sound().offset, 0);
    EXPECT_FALSE(alone.SoundChanged());
    alone.SetSoundIn(1);
    EXPECT_TRUE(alone.SoundChanged());
    // Cutting the first second leaves 3 s: 3 * 8000 * 2 + 44 = 48044. The full format keeps the
    // low rate of the source and does not raise it.
    EXPECT_EQ(alone.SoundBytes(SoundFormat::Full), 48044u);
}

} // namespace
} // namespace korvel
