#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picture/GifFormat.h"

namespace korvel {

/// The kinds of block in GIF data, told by the block's first byte and, for extensions, its label.
enum class GifBlockKind {
    Unknown = 0,
    ApplicationExtension = 1,
    CommentExtension = 2,
    ControlExtension = 3,
    PlainTextExtension = 4,
    Image = 5,
    Trailer = 6,
};

/// Where one frame lies on the logical screen and what becomes of it, as ExtractFrame reads it.
struct GifFrameInfo {
    std::uint32_t delay = 0; ///< hundredths of a second; kNoControlExtension without one
    GifDisposal disposal = GifDisposal::Unspecified; ///< Unspecified without a control extension
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;

    static constexpr std::uint32_t kNoControlExtension = 0xFFFFFFFF;

    /// How long the program's player shows a frame of @p delay, in hundredths of a second: 10
    /// for delays of 0 to 4 (players wait 100 ms for them) and for a frame without a control
    /// extension (which would otherwise stay for good), otherwise the delay.
    static constexpr std::uint32_t ShownDelay(std::uint32_t delay) {
        return delay < 5 || delay == kNoControlExtension ? 10 : delay;
    }
};

/// Where a frame's blocks lie in the data: from its control extension (or rendering block)
/// through its rendering block.
struct GifFrameSpan {
    std::size_t start = 0;
    std::size_t length = 0;
};

/// Walks GIF data held in memory block by block and cuts frames out of it as single-image GIFs.
///
/// A frame is an optional control extension, any blocks after it, and one rendering block (an
/// image or a plain text extension). Every step checks the bytes it needs against the end of the
/// data: a block or sub-block chain that would reach past the end counts as damage there, and the
/// walk stops, keeping what came before. The data is borrowed and must outlive the walker.
class GifStream {
public:
    explicit GifStream(std::span<const std::uint8_t> data);

    /// Whether the data begins with "GIF" (HasGifPrefix).
    bool IsGif() const { return m_bIsGif; }
    /// Whether the header and global colour table are all there (a walk can start).
    bool HasHeader() const { return m_bHasHeader; }
    /// G: the global colour table's length in bytes, 0 without one.
    std::uint32_t GlobalTableSize() const { return m_nGlobalTableSize; }
    int ScreenWidth() const { return m_nScreenWidth; }
    int ScreenHeight() const { return m_nScreenHeight; }
    std::size_t Position() const { return m_nPosition; }

    /// Position := the first block after the header and global colour table.
    void RewindToFirstBlock();
    GifBlockKind PeekBlockKind() const;
    /// The length of the sub-block chain whose first size byte is at @p offset, ending zero
    /// included. A chain without an ending zero inside the data gives a length past the end.
    std::uint64_t SubBlockChainLength(std::uint64_t offset) const;
    /// The length of the block at the position; -1 for an unknown block.
    std::int64_t BlockLength() const;
    bool SkipBlock();
    bool SkipFrame();
    /// Cuts the frame at the position out as a single-image GIF (header, global colour table, the
    /// frame's blocks from its control extension through its rendering block, trailer) and moves
    /// past it; nothing at the end of the frames or on damage.
    std::optional<std::vector<std::uint8_t>> ExtractFrame(GifFrameInfo& info);
    /// The walk of ExtractFrame without the copy: reads the frame at the position into @p info
    /// and moves past it, answering where its blocks lie; nothing at the end or on damage.
    std::optional<GifFrameSpan> LocateFrame(GifFrameInfo& info);
    /// The single-image GIF of a frame that LocateFrame found. Reads only the data, so calls may
    /// run on several threads at once.
    std::vector<std::uint8_t> CutFrame(const GifFrameSpan& frame) const;

    /// Counts the frames from the first block: the number of successful SkipFrame calls.
    int CountFrames();

private:
    bool Fits(std::uint64_t length) const;
    // Moves to the frame's first block (its control extension or rendering block).
    bool FindFrameStart();
    // From a control extension, skips to the rendering block, adding what it skips to @p span.
    bool SkipToRenderingBlock(std::uint64_t* span);

    std::span<const std::uint8_t> m_data;
    std::size_t m_nPosition = 0;
    std::uint32_t m_nGlobalTableSize = 0;
    bool m_bIsGif = false;
    bool m_bHasHeader = false;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
};

} // namespace korvel
