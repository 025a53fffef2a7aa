/*
 * Packs a list of absolute paths into one binary request and unpacks it again, refusing anything
 * malformed as a whole. A request is a header (magic, version, payload size) followed by a count
 * and the paths, each after its length; numbers are big-endian. PayloadSize needs only the header,
 * so a reader can learn how much is still to come before it calls Decode on the whole request.
 */
#include "platform/HandOverRequest.h"

#include <algorithm>
#include <array>

#include "platform/ByteOrder.h"

namespace korvel {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'Z', 'K', 'O', 'P'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kTaken = 0;
constexpr std::array<std::uint8_t, 6> kReply = {kMagic[0], kMagic[1], kMagic[2], kMagic[3], kVersion, kTaken};

} // namespace

// A relative path would depend on the reader's working folder, and a NUL would end the name early
// in system calls.
bool HandOverRequest::IsAcceptablePath(std::string_view bytes) {
    return !bytes.empty() && bytes.size() <= kMaxPathBytes && bytes[0] == '/' &&
           bytes.find('\0') == std::string_view::npos;
}

std::optional<std::vector<std::uint8_t>> HandOverRequest::Encode(std::span<const std::string> paths) {
    if (paths.empty()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> request(kMagic.begin(), kMagic.end());
    request.push_back(kVersion);
    AppendBe32(request, 0); // the payload's size, once it is known
    AppendBe32(request, static_cast<std::uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        // Checked before appending, so the request never outgrows the limit; one unacceptable path
        // refuses the entire list.
        if (!IsAcceptablePath(path) || request.size() + 4 + path.size() > kMaxRequestBytes) {
            return std::nullopt;
        }
        AppendBe32(request, static_cast<std::uint32_t>(path.size()));
        request.insert(request.end(), path.begin(), path.end());
    }
    // Offset 5 follows the four magic bytes and the version. For "/a" alone the size is 10: count
    // 4, length 4, path 2.
    WriteBe32(request, 5, static_cast<std::uint32_t>(request.size() - kHeaderBytes));
    return request;
}

std::optional<std::size_t> HandOverRequest::PayloadSize(std::span<const std::uint8_t> header) {
    // The length test comes first, as the other two read into the header.
    if (header.size() < kHeaderBytes || !std::equal(kMagic.begin(), kMagic.end(), header.begin()) ||
        header[4] != kVersion) {
        return std::nullopt;
    }
    const std::uint32_t size = ReadBe32(header, 5);
    // Bounds the size before a caller reserves memory for it.
    if (size > kMaxRequestBytes - kHeaderBytes) {
        return std::nullopt;
    }
    return size;
}

std::optional<std::vector<std::string>> HandOverRequest::Decode(std::span<const std::uint8_t> request) {
    const std::optional<std::size_t> payloadSize = PayloadSize(request);
    // PayloadSize has ruled out a request shorter than the header, so the subtraction can't wrap.
    if (!payloadSize || request.size() - kHeaderBytes != *payloadSize) {
        return std::nullopt;
    }
    std::size_t at = kHeaderBytes;
    if (request.size() - at < 4) {
        return std::nullopt;
    }
    const std::uint32_t count = ReadBe32(request, at);
    at += 4;
    // Each path takes at least five bytes; a count that cannot fit is refused before any work.
    if (count == 0 || count > (request.size() - at) / 5) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (request.size() - at < 4) {
            return std::nullopt;
        }
        const std::uint32_t length = ReadBe32(request, at);
        at += 4;
        // Compared with what remains rather than by adding to the position, which a huge length
        // could overflow.
        if (length > request.size() - at) {
            return std::nullopt;
        }
        std::string path(reinterpret_cast<const char*>(request.data() + at), length);
        at += length;
        if (!IsAcceptablePath(path)) {
            return std::nullopt;
        }
        paths.push_back(std::move(path));
    }
    // Bytes left over after the last path make the request invalid too.
    if (at != request.size()) {
        return std::nullopt;
    }
    return paths;
}

std::span<const std::uint8_t> HandOverRequest::Reply() {
    // The span points at a constant, so it stays valid for the whole run.
    return kReply;
}

} // namespace korvel
