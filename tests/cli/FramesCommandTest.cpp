/*
 * Calls the frames command directly with string streams and checks the PNG files, the JSON
 * description and the refusals. The main test ties the two outputs together: the files and the
 * JSON have to agree on four frames.
 */
#include <sstream>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "cli/FramesCommand.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

struct FramesRun {
    int code;
    std::string out, err;
};

FramesRun Frames(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunFramesCommand(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(FramesCommand, WritesTheCanvasAfterEachFrameAndDescribesTheFrames) {
    test::TempDir dir;
    const std::string gif = test::FixturePath("animations/offsets.gif").string();
    const FramesRun run = Frames({gif, (dir / "out").string(), "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03d.png", i);
        const QImage canvas(QString::fromStdString((dir / "out" / name).string()));
        // Each file has the full 60 x 40 canvas, although the second frame's own rectangle is just
        // 20 wide.
        EXPECT_EQ(canvas.size(), QSize(60, 40)) << name;
    }
    // Numbering starts at 0, so a file 004 would be a fifth frame.
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "frame-004.png"));
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(json["frame_count"].toInt(), 4);
    EXPECT_TRUE(json["animated"].toBool());
    const QJsonArray frames = json["frames"].toArray();
    ASSERT_EQ(frames.size(), 4);
    const QJsonObject second = frames[1].toObject();
    EXPECT_EQ(second["left"].toInt(), 10);
    EXPECT_EQ(second["top"].toInt(), 8);
    EXPECT_EQ(second["width"].toInt(), 20);
    EXPECT_EQ(second["disposal"].toInt(), 2);
    EXPECT_EQ(second["wait_ms"].toInt(), 70);
    // Three hundredths would be 30 ms, so the wait reported is the one used for playing, not the
    // stored delay.
    EXPECT_EQ(frames[3].toObject()["wait_ms"].toInt(), 100) << "a delay of 3 hundredths waits 100 ms";
}

TEST(FramesCommand, WhatItRefuses) {
    test::TempDir dir;
    // The name ends in .gif but the bytes do not, so the refusal has to come from the content.
    test::WriteBytes(dir / "text.gif", {'n', 'o', 't'});
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{(dir / "text.gif").string()}, 1, "not an animation or picture that can be shown"},
        {{(dir / "missing.gif").string()}, 1, "No such file or directory"},
        {{}, 2, "needs a GIF or picture file"},
        {{"a.gif", "b", "c"}, 2, "too many arguments"},
    };
    for (const auto& c : cases) {
        const FramesRun run = Frames(c.args);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A still picture is not an error: it succeeds and is described as one.
    const FramesRun still = Frames({test::FixturePath("pictures/bmp-24bit.bmp").string()});
    EXPECT_EQ(still.code, 0);
    EXPECT_NE(still.out.find("still picture"), std::string::npos);
}

} // namespace
} // namespace korvel
