#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/HandOverRequest.h"

namespace korvel::test {

/// @p v as four big-endian bytes.
inline std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

/// A request laid out by hand, as the protocol's table describes it.
inline std::string Request(const std::vector<std::string>& paths) {
    std::string payload = Be32(static_cast<std::uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        payload += Be32(static_cast<std::uint32_t>(path.size())) + path;
    }
    return std::string("ZKOP\x01", 5) + Be32(static_cast<std::uint32_t>(payload.size())) + payload;
}

/// The reply that confirms a request.
inline const std::string kTakenReply("ZKOP\x01\x00", 6);

/// A request the receiver must not take, and what is wrong with it.
struct BadRequest {
    const char* name;
    std::string bytes;
};

/// Requests that are not exactly one request of the protocol's, each wrong in one way.
inline std::vector<BadRequest> BadRequests() {
    const std::string valid = Request({"/a.zrb"});
    return {
        {"wrong magic", "ZKOQ" + valid.substr(4)},
        {"unknown version", valid.substr(0, 4) + '\x02' + valid.substr(5)},
        {"announced size over the limit",
         std::string("ZKOP\x01", 5) +
             Be32(HandOverRequest::kMaxRequestBytes - HandOverRequest::kHeaderBytes + 1)},
        {"no paths", Request({})},
        {"count beyond the payload", std::string("ZKOP\x01", 5) + Be32(14) + Be32(1000) + Be32(6) + "/a.zrb"},
        {"length beyond the payload", std::string("ZKOP\x01", 5) + Be32(14) + Be32(1) + Be32(600) + "/a.zrb"},
        {"empty path", Request({""})},
        {"relative path", Request({"a.zrb"})},
        {"byte-order mark before the slash", Request({"\xEF\xBB\xBF/a.zrb"})},
        {"NUL inside the path", Request({std::string("/a\0b.zrb", 8)})},
        {"path over the length limit", Request({"/" + std::string(HandOverRequest::kMaxPathBytes, 'a')})},
        {"payload with bytes after the last path",
         std::string("ZKOP\x01", 5) + Be32(15) + Be32(1) + Be32(6) + "/a.zrb" + "!"},
        {"more than the announced size", valid + "ZKOP"},
    };
}

} // namespace korvel::test
