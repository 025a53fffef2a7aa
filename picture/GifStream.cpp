#include "picture/GifStream.h"

#include "platform/ByteOrder.h"

namespace korvel {

namespace {

constexpr std::size_t kHeaderSize = 13;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;

bool IsRenderingOrTrailer(GifBlockKind kind) {
    return kind == GifBlockKind::Image || kind == GifBlockKind::PlainTextExtension ||
           kind == GifBlockKind::Trailer;
}

} // namespace

// Header, all numbers little-endian:
//   0   3  "GIF"            6  2  screen width     10  1  packed: bit 7 global table, bits 0-2 N
//   3   3  version          8  2  screen height    11  1  background index, 12 1 aspect
//   13  G  global colour table, G = 3 * 2^(N+1) when bit 7 is set
//   13+G   blocks
GifStream::GifStream(std::span<const std::uint8_t> data) : m_data(data) {
    m_bIsGif = HasGifPrefix(data);
    if (!m_bIsGif || data.size() < kHeaderSize) {
        return;
    }
    m_nScreenWidth = ReadLe16(m_data, 6);
    m_nScreenHeight = ReadLe16(m_data, 8);
    if (data[10] & 0x80) {
        m_nGlobalTableSize = 3u << ((data[10] & 7) + 1);
    }
    m_bHasHeader = data.size() >= kHeaderSize + m_nGlobalTableSize;
    RewindToFirstBlock();
}

void GifStream::RewindToFirstBlock() {
    m_nPosition = kHeaderSize + m_nGlobalTableSize;
}

bool GifStream::Fits(std::uint64_t length) const {
    return m_nPosition + length <= m_data.size();
}

GifBlockKind GifStream::PeekBlockKind() const {
    if (m_nPosition >= m_data.size()) {
        return GifBlockKind::Unknown;
    }
    const std::uint8_t first = m_data[m_nPosition];
    if (first == kImageSeparator) {
        return GifBlockKind::Image;
    }
    if (first == kTrailer) {
        return GifBlockKind::Trailer;
    }
    if (first != kExtensionIntroducer || m_nPosition + 1 >= m_data.size()) {
        return GifBlockKind::Unknown;
    }
    switch (m_data[m_nPosition + 1]) {
    case 0xFF:
        return GifBlockKind::ApplicationExtension;
    case 0xFE:
        return GifBlockKind::CommentExtension;
    case 0xF9:
        return GifBlockKind::ControlExtension;
    case 0x01:
        return GifBlockKind::PlainTextExtension;
    default:
        return GifBlockKind::Unknown;
    }
}

std::uint64_t GifStream::SubBlockChainLength(std::uint64_t offset) const {
    // Image data comes in full sub-blocks (a length byte of 255 and 255 bytes) but for the last
    // one. Each length byte tells where the next one is, so a walk waits on one load after
    // another; from a full sub-block, the seven after it are instead confirmed with loads made
    // at once (all eight are full exactly when the AND of their length bytes is 255) and the
    // eight passed over together.
    constexpr std::uint64_t kFull = 256;
    constexpr std::uint64_t kRun = 8 * kFull;
    const std::uint8_t* data = m_data.data();
    std::uint64_t length = 0;
    while (offset < m_data.size()) {
        const std::uint8_t n = data[offset];
        if (n == 255 && m_data.size() - offset > kRun - kFull) {
            const std::uint8_t* p = data + offset;
            const unsigned all = p[kFull] & p[2 * kFull] & p[3 * kFull] & p[4 * kFull] & p[5 * kFull] &
                                 p[6 * kFull] & p[7 * kFull];
            if (all == 255) {
                length += kRun;
                offset += kRun;
                continue;
            }
        }
        if (n == 0) {
            return length + 1;
        }
        length += n + 1u;
        offset += n + 1u;
    }
    // No ending zero inside the data: the length now reaches past the end, which SkipBlock refuses.
    return length + 1;
}

// Block lengths, from the block's first byte:
//   application extension  14 + chain(+14)     control extension  8 (fixed)
//   comment extension       2 + chain(+2)      trailer            1
//   plain text extension   15 + chain(+15)
//   image                  11 + L + chain(+11+L), L the local colour table (packed byte at +9)
std::int64_t GifStream::BlockLength() const {
    const auto withChain = [this](std::uint64_t head) {
        return static_cast<std::int64_t>(head + SubBlockChainLength(m_nPosition + head));
    };
    switch (PeekBlockKind()) {
    case GifBlockKind::ApplicationExtension:
        return withChain(14);
    case GifBlockKind::CommentExtension:
        return withChain(2);
    case GifBlockKind::ControlExtension:
        return 8;
    case GifBlockKind::PlainTextExtension:
        return withChain(15);
    case GifBlockKind::Image: {
        if (!Fits(10)) {
            // The packed byte is missing: a length past the end refuses the block.
            return static_cast<std::int64_t>(m_data.size() - m_nPosition + 1);
        }
        const std::uint8_t packed = m_data[m_nPosition + 9];
        const std::uint64_t local = (packed & 0x80) ? (3u << ((packed & 7) + 1)) : 0;
        return withChain(11 + local);
    }
    case GifBlockKind::Trailer:
        return 1;
    case GifBlockKind::Unknown:
        break;
    }
    return -1;
}

bool GifStream::SkipBlock() {
    if (!m_bHasHeader) {
        return false;
    }
    const std::int64_t length = BlockLength();
    if (length <= 0 || !Fits(static_cast<std::uint64_t>(length))) {
        return false;
    }
    m_nPosition += static_cast<std::size_t>(length);
    return true;
}

bool GifStream::FindFrameStart() {
    if (!m_bHasHeader) {
        return false;
    }
    for (GifBlockKind kind = PeekBlockKind();
         kind != GifBlockKind::ControlExtension && !IsRenderingOrTrailer(kind); kind = PeekBlockKind()) {
        if (kind == GifBlockKind::Unknown || !SkipBlock()) {
            return false;
        }
    }
    return PeekBlockKind() != GifBlockKind::Trailer && BlockLength() > 0;
}

bool GifStream::SkipToRenderingBlock(std::uint64_t* span) {
    for (GifBlockKind kind = PeekBlockKind(); !IsRenderingOrTrailer(kind); kind = PeekBlockKind()) {
        const std::int64_t length = BlockLength();
        if (kind == GifBlockKind::Unknown || !SkipBlock()) {
            return false;
        }
        if (span) {
            *span += static_cast<std::uint64_t>(length);
        }
    }
    return PeekBlockKind() != GifBlockKind::Trailer;
}

bool GifStream::SkipFrame() {
    if (!FindFrameStart()) {
        return false;
    }
    if (PeekBlockKind() == GifBlockKind::ControlExtension &&
        (!SkipBlock() || !SkipToRenderingBlock(nullptr))) {
        return false;
    }
    return SkipBlock();
}

// Single-image GIF: the source's 13 header bytes and global colour table unchanged, the frame's
// span (control extension, anything between, rendering block), then the trailer 0x3B.
std::optional<std::vector<std::uint8_t>> GifStream::ExtractFrame(GifFrameInfo& info) {
    const std::optional<GifFrameSpan> frame = LocateFrame(info);
    if (!frame) {
        return std::nullopt;
    }
    return CutFrame(*frame);
}

std::optional<GifFrameSpan> GifStream::LocateFrame(GifFrameInfo& info) {
    info.disposal = GifDisposal::Unspecified;
    if (!FindFrameStart()) {
        return std::nullopt;
    }
    const std::size_t start = m_nPosition;
    std::int64_t renderingLength = BlockLength(); // without a control extension, the frame's first block
    std::uint64_t span = static_cast<std::uint64_t>(renderingLength);
    if (PeekBlockKind() == GifBlockKind::ControlExtension) {
        if (!SkipBlock()) {
            return std::nullopt;
        }
        info.delay = ReadLe16(m_data, start + 4);
        info.disposal = static_cast<GifDisposal>((m_data[start + 3] >> 2) & 7);
        if (!SkipToRenderingBlock(&span)) {
            return std::nullopt;
        }
        const std::int64_t rendering = BlockLength();
        if (rendering <= 0) {
            return std::nullopt;
        }
        span += static_cast<std::uint64_t>(rendering);
        renderingLength = rendering;
    } else {
        info.delay = GifFrameInfo::kNoControlExtension;
    }
    // Past the rendering block, whose length is known: SkipBlock's checks without walking its
    // sub-blocks again.
    const std::size_t rendering = m_nPosition;
    const bool isImage = PeekBlockKind() == GifBlockKind::Image;
    if (renderingLength <= 0 || !Fits(static_cast<std::uint64_t>(renderingLength))) {
        return std::nullopt;
    }
    m_nPosition += static_cast<std::size_t>(renderingLength);
    if (isImage) {
        info.left = ReadLe16(m_data, rendering + 1);
        info.top = ReadLe16(m_data, rendering + 3);
        info.width = ReadLe16(m_data, rendering + 5);
        info.height = ReadLe16(m_data, rendering + 7);
    }
    return GifFrameSpan{start, static_cast<std::size_t>(span)};
}

std::vector<std::uint8_t> GifStream::CutFrame(const GifFrameSpan& frame) const {
    const std::size_t start = frame.start;
    const std::size_t span = frame.length;
    const std::size_t head = kHeaderSize + m_nGlobalTableSize;
    if (!m_bHasHeader || start < head || start > m_data.size() || span > m_data.size() - start) {
        return {}; // not a frame of this data
    }
    std::vector<std::uint8_t> gif;
    gif.reserve(head + span + 1);
    gif.insert(gif.end(), m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(head));
    gif.insert(gif.end(), m_data.begin() + static_cast<std::ptrdiff_t>(start),
               m_data.begin() + static_cast<std::ptrdiff_t>(start + span));
    gif.push_back(kTrailer);
    return gif;
}

int GifStream::CountFrames() {
    RewindToFirstBlock();
    int count = 0;
    while (SkipFrame()) {
        ++count;
    }
    RewindToFirstBlock();
    return count;
}

} // namespace korvel
