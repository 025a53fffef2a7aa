#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/ClipEditorModel.h"

namespace korvel {
namespace {

// A 12 s phone clip standing up, at 30 pictures a second; conversions take 10 s at 480 px.
ClipEditorModel PhoneClip() {
    return ClipEditorModel(12.0, 30, 1080, 1920, 10, 480);
}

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

TEST(ClipEditorModel, CropPresetsAndMovedBoxesStayInsideThePicture) {
    struct Case {
        CropPreset preset;
        int width; // of the clip
        int height;
        media::CropBox moved; // asked for after the preset
        media::CropBox centred;
        media::CropBox got;
    };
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
        model.SetCrop(c.moved);
        const media::CropBox& box = model.Crop();
        EXPECT_EQ(box, c.got);
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.width, c.width);
        EXPECT_LE(box.y + box.height, c.height);
    }
}

TEST(ClipEditorModel, TheSettingsMakeTheirEdit) {
    struct Case {
        const char* name;
        void (*set)(ClipEditorModel&);
        double start;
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
        const media::ClipEdit edit = model.Edit([](int w, int h) { return media::RgbaImage(w, h); });
        EXPECT_NEAR(edit.start, c.start, 1e-9);
        EXPECT_EQ(edit.end.has_value(), c.end.has_value());
        if (edit.end && c.end) {
            EXPECT_NEAR(*edit.end, *c.end, 1e-9);
        }
        EXPECT_EQ(edit.crop, c.crop);
        EXPECT_EQ(edit.speed, c.speed);
        EXPECT_EQ(edit.reverse, c.reverse);
        EXPECT_EQ(edit.boomerang, c.boomerang);
        EXPECT_EQ(static_cast<bool>(edit.overlay), c.overlay);
        EXPECT_EQ(model.Changed(), c.changed);
        EXPECT_EQ(model.StoredSize(), c.stored);
    }
}

TEST(ClipEditorModel, PlayingMapsToTheSpansTimes) {
    ClipEditorModel model = PhoneClip();
    model.SetIn(2);
    model.SetOut(4);
    model.SetSpeed(2);
    EXPECT_NEAR(model.StoredSeconds(), 1.0, 1e-9);
    EXPECT_NEAR(model.SourceTimeAt(0), 2.0, 1e-9);
    EXPECT_NEAR(model.SourceTimeAt(0.5), 3.0, 1e-9);
    EXPECT_LT(model.SourceTimeAt(1.0), 4.0);
    model.SetReverse(true);
    EXPECT_NEAR(model.SourceTimeAt(0.25), 3.5, 1e-5);
    model.SetReverse(false);
    model.SetBoomerang(true);
    // Out and back: 1 s each way, less the turning and the first picture once each.
    EXPECT_NEAR(model.StoredSeconds(), 2 - 2 / 20.0, 1e-9);
    EXPECT_NEAR(model.SourceTimeAt(1.5), 3.0, 1e-5);
}

} // namespace
} // namespace korvel
