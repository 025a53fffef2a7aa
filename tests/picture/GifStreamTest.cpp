/*
 * Builds small GIFs in memory byte by byte and checks how the walker reads their header, measures
 * and skips blocks, and counts, cuts or locates frames. Each test appends blocks through the
 * chained builder and hands the finished bytes to a stream, which starts at the first block after
 * the global colour table. Expected values come from the sizes of the appended pieces, so a change
 * to what the builder emits must be carried into those sums. The number 25 that recurs is the 13
 * header bytes plus the 12-byte table of the default builder.
 */
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "picture/GifStream.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays out GIF data block by block; the image data is arbitrary sub-blocks, as the walker never
// decodes it.
class GifBuilder {
public:
    // The table holds 2^(tableBits + 1) colours of three bytes: 1 gives 3 << 2 = 12 bytes, 7 gives
    // 768. A negative value clears the table flag and appends no table, so the first block then
    // starts at offset 13.
    explicit GifBuilder(int tableBits = 1, int width = 40, int height = 30) {
        Raw("GIF89a").Le16(width).Le16(height);
        m_bytes.push_back(static_cast<std::uint8_t>(tableBits >= 0 ? 0x80 | tableBits : 0));
        m_bytes.push_back(0);
        m_bytes.push_back(0);
        if (tableBits >= 0) {
            m_bytes.insert(m_bytes.end(), 3u << (tableBits + 1), 0x7F);
        }
    }
    // A literal passed here becomes a std::string first, so it would end at an embedded zero byte;
    // zeros have to go through Byte.
    GifBuilder& Raw(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    GifBuilder& Byte(std::uint8_t b) {
        m_bytes.push_back(b);
        return *this;
    }
    // GIF stores numbers low byte first: 300 is written as 0x2C, 0x01. Bits above the sixteenth
    // are dropped.
    GifBuilder& Le16(int v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }
    // The explicit vector selects the other overload; passing the list on as it is would call this
    // one again without end.
    GifBuilder& Chain(std::initializer_list<int> sizes) { return Chain(std::vector<int>(sizes)); }
    // Each size must lie in 1 to 255. A zero would be written as the chain's end, and a larger
    // size would put more data bytes behind a length byte that holds only the low eight bits.
    GifBuilder& Chain(const std::vector<int>& sizes, std::uint8_t fill = 0x11) {
        for (int n : sizes) {
            Byte(static_cast<std::uint8_t>(n));
            m_bytes.insert(m_bytes.end(), n, fill);
        }
        return Byte(0);
    }
    // The disposal method sits in bits 2 to 4 of the packed byte, so 3 is written as 0x0C. The
    // last two bytes are the transparent colour index and the ending zero, which makes 8 bytes in
    // all.
    GifBuilder& Control(int delay, int disposal) {
        return Byte(0x21)
            .Byte(0xF9)
            .Byte(4)
            .Byte(static_cast<std::uint8_t>(disposal << 2))
            .Le16(delay)
            .Byte(0)
            .Byte(0);
    }
    // The text goes into a single sub-block, so it must have 1 to 255 characters. An empty text
    // would write two zeros, the second standing outside the chain as a stray byte.
    GifBuilder& Comment(const std::string& text) {
        Byte(0x21).Byte(0xFE).Byte(static_cast<std::uint8_t>(text.size())).Raw(text);
        return Byte(0);
    }
    GifBuilder& Application() { return Byte(0x21).Byte(0xFF).Byte(11).Raw("NETSCAPE2.0").Chain({3}); }
    // A local table adds 3 << (localBits + 1) bytes between the descriptor and the code size byte:
    // 24 bytes for localBits 2.
    GifBuilder& Image(int left, int top, int width, int height, int localBits = -1) {
        Byte(0x2C).Le16(left).Le16(top).Le16(width).Le16(height);
        Byte(static_cast<std::uint8_t>(localBits >= 0 ? 0x80 | localBits : 0));
        if (localBits >= 0) {
            m_bytes.insert(m_bytes.end(), 3u << (localBits + 1), 0x22);
        }
        return Byte(2).Chain({5, 3});
    }
    GifBuilder& Trailer() { return Byte(0x3B); }
    std::size_t size() const { return m_bytes.size(); }
    // Returned by reference, so begin() and end() from separate calls belong to the same vector;
    // the tests build ranges that way.
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// Packs the four numbers into one value so that two frames' areas compare in a single expectation.
std::tuple<int, int, int, int> Area(const GifFrameInfo& info) {
    return {info.left, info.top, info.width, info.height};
}

// Image(...) with no local table is 10 + 1 + (6 + 4 + 1) = 22 bytes; a control extension 8.
constexpr std::size_t kImageLength = 22;

TEST(GifStream, ReadsTheHeaderAndFindsTheFirstBlock) {
    GifBuilder gif(1, 300, 200);
    GifStream stream(gif.Trailer().bytes());
    EXPECT_TRUE(stream.IsGif());
    EXPECT_EQ(stream.GlobalTableSize(), 12u);
    EXPECT_EQ(stream.Position(), 25u);
    EXPECT_EQ(stream.ScreenWidth(), 300);
    EXPECT_EQ(stream.ScreenHeight(), 200);
    EXPECT_EQ(stream.PeekBlockKind(), GifBlockKind::Trailer);
    EXPECT_EQ(stream.CountFrames(), 0); // header, table and trailer only

    // The temporary builder lives until the end of the full expression, so its bytes still exist
    // when the accessor runs.
    EXPECT_EQ(GifStream(GifBuilder(-1).Trailer().bytes()).Position(), 13u);
    EXPECT_EQ(GifStream(GifBuilder(7).Trailer().bytes()).GlobalTableSize(), 768u);
    EXPECT_FALSE(GifStream(Bytes{'B', 'M', 0, 0}).IsGif());
    // The full table would need 13 + 768 = 781 bytes. With 100 the signature is still recognised,
    // but the header does not count as complete and no frames are reported.
    Bytes cut = GifBuilder(7).bytes();
    cut.resize(100);
    GifStream shortTable(cut);
    EXPECT_TRUE(shortTable.IsGif());
    EXPECT_FALSE(shortTable.HasHeader());
    EXPECT_EQ(shortTable.CountFrames(), 0);
}

TEST(GifStream, TellsBlockKindsAndLengths) {
    const struct {
        const char* what;
        // Held by value: the chained calls return a reference to a temporary that is gone once the
        // array is initialised, so each case needs its own copy.
        GifBuilder gif;
        GifBlockKind kind;
        std::int64_t length;
    } cases[] = {
        {"application", GifBuilder().Application(), GifBlockKind::ApplicationExtension, 14 + 5},
        {"comment", GifBuilder().Comment("hello"), GifBlockKind::CommentExtension, 2 + 7},
        {"control", GifBuilder().Control(10, 2), GifBlockKind::ControlExtension, 8},
        {"plain text", GifBuilder().Byte(0x21).Byte(0x01).Byte(12).Raw("123456789012").Chain({4}),
         GifBlockKind::PlainTextExtension, 15 + 6},
        {"image", GifBuilder().Image(0, 0, 4, 4), GifBlockKind::Image, kImageLength},
        {"image with local table", GifBuilder().Image(0, 0, 4, 4, 2), GifBlockKind::Image, kImageLength + 24},
        {"trailer", GifBuilder().Trailer(), GifBlockKind::Trailer, 1},
        {"unknown label", GifBuilder().Byte(0x21).Byte(0x77).Chain({1}), GifBlockKind::Unknown, -1},
        {"unknown byte", GifBuilder().Byte(0x00), GifBlockKind::Unknown, -1},
        {"introducer as the last byte", GifBuilder().Byte(0x21), GifBlockKind::Unknown, -1},
        {"past the end", GifBuilder(), GifBlockKind::Unknown, -1},
    };
    for (const auto& c : cases) {
        GifStream stream(c.gif.bytes());
        EXPECT_EQ(stream.PeekBlockKind(), c.kind) << c.what;
        EXPECT_EQ(stream.BlockLength(), c.length) << c.what;
    }
}

// Runs of full sub-blocks are passed over several at a time: every run length, with and
// without a shorter sub-block inside or after it, must come to the same length as one sub-block
// at a time. The data bytes are 255 too, so that a length byte looked for in the wrong place
// would be believed.
TEST(GifStream, ChainsOfFullSubBlocksOfAnyLength) {
    for (int full = 0; full <= 19; ++full) {
        for (const std::vector<int>& tail : std::vector<std::vector<int>>{{}, {1}, {254}, {100, 255, 255}}) {
            for (const int split : {-1, 3, 8}) {
                std::vector<int> sizes(static_cast<std::size_t>(full), 255);
                // The short sub-block goes in only where a full one follows it: with full 5 and
                // split 3 the sizes are 255, 255, 255, 17, 255, 255, while full 3 stays unsplit.
                if (split >= 0 && split < full) {
                    sizes.insert(sizes.begin() + split, 17); // a short one between full ones
                }
                sizes.insert(sizes.end(), tail.begin(), tail.end());
                // Introducer and label make 2, the ending zero 1, and each sub-block adds its
                // length byte. One full sub-block alone comes to 3 + 256 = 259.
                std::int64_t length = 2 + 1;
                for (const int n : sizes) {
                    length += n + 1;
                }
                GifBuilder gif;
                gif.Byte(0x21).Byte(0xFE).Chain(sizes, 0xFF);
                const std::string what = std::to_string(full) + " full, split at " + std::to_string(split) +
                                         ", tail of " + std::to_string(tail.size());
                // Held in blocks of exactly their size, so that the sanitizer build sees a read
                // past the end.
                const Bytes whole(gif.bytes().begin(), gif.bytes().end());
                GifStream stream(whole);
                EXPECT_EQ(stream.BlockLength(), length) << what;
                // Without its ending zero the chain runs past the end, and is refused.
                const Bytes cut(whole.begin(), whole.end() - 1);
                GifStream open(cut);
                EXPECT_GT(25 + open.BlockLength(), static_cast<std::int64_t>(cut.size())) << what;
                EXPECT_FALSE(open.SkipBlock()) << what;
            }
        }
    }
}

TEST(GifStream, RefusesBlocksThatReachPastTheEnd) {
    Bytes noEnd = GifBuilder().Comment("abc").bytes();
    noEnd.pop_back(); // the chain's ending zero
    Bytes shortImage = GifBuilder().Image(0, 0, 4, 4).bytes();
    // Six of the descriptor's ten bytes remain. The packed byte at offset 9 tells whether a local
    // table follows, so the length has to be judged without it.
    shortImage.resize(25 + 6); // the packed byte is missing
    Bytes shortControl = GifBuilder().Control(5, 0).bytes();
    shortControl.resize(25 + 5);
    for (const Bytes& bytes : {noEnd, shortImage, shortControl}) {
        GifStream stream(bytes);
        EXPECT_FALSE(stream.SkipBlock());
        // A refused skip leaves the position where it was, and the length still reaches past the
        // data instead of turning into the -1 of an unknown block.
        EXPECT_EQ(stream.Position(), 25u);
        EXPECT_GT(25 + stream.BlockLength(), static_cast<std::int64_t>(bytes.size()));
    }
}

TEST(GifStream, CutsAFrameWithEverythingFromItsControlExtensionToItsImage) {
    GifBuilder gif(1);
    gif.Application().Comment("skipped");
    const std::size_t frameStart = gif.size();
    gif.Control(7, 3).Comment("kept").Image(5, 6, 7, 8);
    const std::size_t frameEnd = gif.size();
    gif.Trailer();
    GifStream stream(gif.bytes());
    // Counting must not move the stream, since the extraction below still has to find the first
    // frame.
    ASSERT_EQ(stream.CountFrames(), 1);
    GifFrameInfo info;
    const auto frame = stream.ExtractFrame(info);
    ASSERT_TRUE(frame);
    // A cut frame is a complete GIF: the original header and global table, the frame's own blocks
    // copied unchanged, and a trailer. The application extension and the comment before the
    // control extension are left out.
    Bytes expected(gif.bytes().begin(), gif.bytes().begin() + 25);
    expected.insert(expected.end(), gif.bytes().begin() + frameStart, gif.bytes().begin() + frameEnd);
    expected.push_back(0x3B);
    EXPECT_EQ(*frame, expected);
    EXPECT_EQ(frame->size(), 14u + 12 + 8 + (2 + 6) + kImageLength);
    EXPECT_EQ(info.delay, 7u);
    EXPECT_EQ(info.disposal, GifDisposal::RestorePrevious);
    EXPECT_EQ(info.left, 5);
    EXPECT_EQ(info.top, 6);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 8);
    EXPECT_FALSE(stream.ExtractFrame(info)); // the trailer
}

TEST(GifStream, FrameRecordRules) {
    GifBuilder gif(0);
    gif.Image(1, 1, 2, 2);                               // no control extension
    gif.Control(20, 2).Control(99, 1).Image(0, 0, 3, 3); // two: the first counts, both are copied
    gif.Trailer();
    GifStream stream(gif.bytes());
    ASSERT_EQ(stream.CountFrames(), 2);
    GifFrameInfo first, second;
    const auto a = stream.ExtractFrame(first);
    const auto b = stream.ExtractFrame(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(first.delay, GifFrameInfo::kNoControlExtension);
    EXPECT_EQ(first.disposal, GifDisposal::Unspecified);
    EXPECT_EQ(a->size(), 14u + 6 + kImageLength);
    EXPECT_EQ(second.delay, 20u);
    EXPECT_EQ(second.disposal, GifDisposal::RestoreBackground);
    EXPECT_EQ(b->size(), 14u + 6 + 8 + 8 + kImageLength);
}

TEST(GifStream, DamageKeepsTheFramesBeforeIt) {
    GifBuilder gif(1);
    gif.Control(5, 0).Image(0, 0, 4, 4).Control(5, 0).Image(0, 0, 4, 4);
    const std::size_t twoFrames = gif.size();
    gif.Control(5, 0).Image(0, 0, 4, 4).Trailer();
    Bytes cut = gif.bytes();
    // The third control extension is whole, but only 12 of the image's 22 bytes are left:
    // descriptor, code size and the first sub-block's length byte.
    cut.resize(twoFrames + 8 + 12); // in the middle of the third frame's image
    Bytes unknown(gif.bytes().begin(), gif.bytes().begin() + static_cast<std::ptrdiff_t>(twoFrames));
    unknown.push_back(0x99);
    Bytes controlThenTrailer(unknown.begin(), unknown.end() - 1);
    // A control extension followed by the trailer has no image to belong to, so it must not count
    // as a third frame.
    controlThenTrailer.insert(controlThenTrailer.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x3B});
    for (const Bytes& bytes : {cut, unknown, controlThenTrailer}) {
        GifStream stream(bytes);
        EXPECT_EQ(stream.CountFrames(), 2);
        GifFrameInfo info;
        EXPECT_TRUE(stream.ExtractFrame(info));
        EXPECT_TRUE(stream.ExtractFrame(info));
        EXPECT_FALSE(stream.ExtractFrame(info));
    }
}

// Locating a frame walks exactly as cutting it does (the load counts frames this way), and the
// cut made later from the place found is the same single-image GIF; a place that is not one of
// the data's frames cuts nothing.
TEST(GifStream, LocatedFramesCutLaterAsTheyWouldHaveAtOnce) {
    GifBuilder whole(1);
    whole.Application().Control(7, 3).Comment("kept").Image(5, 6, 7, 8).Image(0, 0, 2, 2).Control(5, 1);
    // Taking off the 8 bytes of the last control extension gives the offset where the second frame
    // ends and the third begins.
    const std::size_t threeFrames = whole.size() - 8;
    whole.Image(1, 1, 3, 3).Trailer();
    Bytes damaged = whole.bytes();
    damaged.resize(threeFrames + 8 + 12); // in the middle of the third frame's image
    for (const Bytes& bytes : {whole.bytes(), damaged}) {
        GifStream located(bytes);
        GifStream extracted(bytes);
        const int count = GifStream(bytes).CountFrames();
        int found = 0;
        GifFrameInfo a, b;
        while (const auto place = located.LocateFrame(a)) {
            const auto cut = extracted.ExtractFrame(b);
            ASSERT_TRUE(cut);
            // The locating stream has already moved beyond this frame, so the cut has to depend on
            // the place passed in and not on the current position.
            EXPECT_EQ(located.CutFrame(*place), *cut);
            EXPECT_EQ(located.Position(), extracted.Position());
            EXPECT_EQ(a.delay, b.delay);
            EXPECT_EQ(a.disposal, b.disposal);
            EXPECT_EQ(Area(a), Area(b));
            // Both records start the next frame from their defaults, so values left from the frame
            // before cannot enter the comparison.
            a = b = GifFrameInfo{};
            ++found;
        }
        EXPECT_FALSE(extracted.ExtractFrame(b));
        EXPECT_EQ(found, count);
    }
    const GifStream stream(whole.bytes());
    // Ten bytes starting four before the end would reach six bytes too far.
    EXPECT_TRUE(stream.CutFrame({whole.size() - 4, 10}).empty()); // past the end
    EXPECT_TRUE(stream.CutFrame({3, 5}).empty());                 // in the header
}

} // namespace
} // namespace korvel
