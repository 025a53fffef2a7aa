/*
 * Checks the hand-over request format in memory, with no socket involved: path lists are encoded,
 * compared with the support helper's bytes and decoded back. Lists that break a limit or hold a
 * path that may not be sent must give no request, and malformed bytes must give no paths. The
 * tests share no state.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HandOverRequest.h"
#include "support/HandOverBytes.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Request;

Bytes B(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(HandOverRequest, EncodesTheDocumentedLayoutAndDecodesItBack) {
    const std::vector<std::string> paths = {"/a.zrb", "/tmp/bad\xFF\xFEname \xE9.zrb", "/"};
    const std::optional<Bytes> request = HandOverRequest::Encode(paths);
    ASSERT_TRUE(request.has_value());
    // A round trip alone would also pass if both directions shared the same mistake, so the bytes
    // are compared too.
    EXPECT_EQ(*request, B(Request(paths)));
    EXPECT_EQ(HandOverRequest::Decode(*request), paths);
    EXPECT_EQ(HandOverRequest::PayloadSize(*request), request->size() - HandOverRequest::kHeaderBytes);
    EXPECT_EQ(Bytes(HandOverRequest::Reply().begin(), HandOverRequest::Reply().end()), B(test::kTakenReply));
}

// The limits hold to the byte: a path of kMaxPathBytes and a request of kMaxRequestBytes go,
// one byte more does not.
TEST(HandOverRequest, TheLimitsHoldToTheByte) {
    const std::string longest = "/" + std::string(HandOverRequest::kMaxPathBytes - 1, 'a');
    EXPECT_TRUE(HandOverRequest::Encode(std::vector{longest}).has_value());
    EXPECT_FALSE(HandOverRequest::Encode(std::vector{longest + "a"}).has_value());

    // Header, count, then paths of 4 + 4096 bytes each, the last one cut to fill the rest.
    const std::size_t perPath = 4 + HandOverRequest::kMaxPathBytes;
    const std::size_t room = HandOverRequest::kMaxRequestBytes - HandOverRequest::kHeaderBytes - 4;
    std::vector<std::string> fill(room / perPath, longest);
    // What is left after the full paths also pays for this path's 4-byte length and its slash.
    fill.push_back("/" + std::string(room % perPath - 4 - 1, 'b'));
    const std::optional<Bytes> full = HandOverRequest::Encode(fill);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), HandOverRequest::kMaxRequestBytes);
    EXPECT_EQ(HandOverRequest::Decode(*full), fill);
    // The remainder is at most 4099, so this path had at most 4095 bytes and still fits its own
    // limit; only the request's total size can cause the refusal.
    fill.back() += "b";
    EXPECT_FALSE(HandOverRequest::Encode(fill).has_value());
}

TEST(HandOverRequest, RefusesToEncodeWhatMayNotBeSent) {
    // In order: no paths, a relative one among absolute ones, an empty one, and one with a NUL
    // inside, which the explicit length 8 keeps.
    const std::vector<std::string> refused[] = {
        {},
        {"/a.zrb", "b.zrb"},
        {""},
        {std::string("/a\0b.zrb", 8)},
    };
    for (const std::vector<std::string>& paths : refused) {
        EXPECT_FALSE(HandOverRequest::Encode(paths).has_value());
    }
}

TEST(HandOverRequest, DecodesOnlyExactlyOneRequest) {
    const std::string valid = Request({"/a.zrb"});
    // Besides the receiver's cases, requests that end too soon.
    std::vector<test::BadRequest> cases = test::BadRequests();
    cases.push_back({"nothing", ""});
    cases.push_back({"a header alone", valid.substr(0, HandOverRequest::kHeaderBytes)});
    cases.push_back({"cut short", valid.substr(0, valid.size() - 1)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(HandOverRequest::Decode(B(c.bytes)).has_value());
    }
    // The uncut request decodes, so the shortened ones above fail only for their missing bytes.
    EXPECT_EQ(HandOverRequest::Decode(B(valid)), std::vector<std::string>{"/a.zrb"});
}

} // namespace
} // namespace korvel
