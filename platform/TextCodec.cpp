/*
 * Converts text between UTF-8 and a named character set, by a built-in table for Windows-1252 and
 * through iconv for other names. Decoding is lenient: bytes iconv cannot convert become U+FFFD.
 * Encoding is strict: malformed UTF-8 or a character the target lacks makes the whole call answer
 * nothing. An iconv codec keeps just the name and opens a descriptor for each call, so no
 * conversion state carries over from one call to the next.
 */
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <vector>

namespace korvel {

namespace {

// Characters of the bytes 0x80 to 0x9F; every other byte stands for the code point of its value.
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in Windows-1252 and kept as C1 controls.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Windows1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char32_t{byte};
}

// The table is searched first, so U+20AC at index 0 gives 0x80 and the C1 controls kept in it map
// back to their own bytes. A C1 control outside the table, such as U+0080, has no byte and gives
// nothing.
std::optional<unsigned char> UnicodeToWindows1252(char32_t c) {
    const auto it = std::find(kHighControls.begin(), kHighControls.end(), c);
    if (it != kHighControls.end()) {
        return static_cast<unsigned char>(0x80 + (it - kHighControls.begin()));
    }
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    return std::nullopt;
}

// Does not check its input, so callers must pass a valid code point. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Strict UTF-8 decoding: overlong forms, surrogates and values past U+10FFFF are errors.
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // i is below the size here, so the subtraction cannot wrap; a sequence cut off by the end
        // of the text is refused before its bytes are read.
        if (text.size() - i - 1 < static_cast<std::size_t>(extra)) {
            return std::nullopt;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, which is below the 0x80 a
        // two-byte sequence must reach.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(c);
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters, because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsWindows1252Name(std::string_view name) {
    const std::string n = Lower(name);
    return n == "windows-1252" || n == "cp1252" || n == "windows1252";
}

struct IconvCloser {
    void operator()(iconv_t cd) const { ::iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle OpenIconv(const std::string& to, const std::string& from) {
    iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    // iconv_open's documented failure value is (iconv_t)-1.
    if (cd == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        // Turned into null so that callers can test the handle, and so that the closer never
        // receives -1, which unique_ptr would take for a real descriptor.
        return nullptr;
    }
    return IconvHandle(cd);
}

// Runs iconv over the whole input. With @p replace, undecodable input bytes are skipped and stand
// as U+FFFD in the UTF-8 output; without it any failure answers nothing.
std::optional<std::string> Convert(iconv_t cd, std::string_view input, bool replace) {
    std::string out;
    // iconv takes a pointer to non-const input, hence the copy.
    std::vector<char> in(input.begin(), input.end());
    char* src = in.data();
    std::size_t left = in.size();
    std::array<char, 4096> buffer{};
    while (true) {
        char* dst = buffer.data();
        std::size_t room = buffer.size();
        // iconv advances src and dst and lowers left and room, so the next pass resumes where this
        // one stopped, and the distance dst moved is the output produced. Empty input passes a
        // null source, which only resets the descriptor, and the loop then ends.
        const std::size_t rc = ::iconv(cd, left > 0 ? &src : nullptr, &left, &dst, &room);
        out.append(buffer.data(), static_cast<std::size_t>(dst - buffer.data()));
        if (rc != static_cast<std::size_t>(-1)) {
            if (left == 0) {
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            // A full buffer is no failure: its contents are already appended, and the next pass
            // starts with the whole buffer free.
            continue;
        }
        if (!replace) {
            return std::nullopt;
        }
        // EILSEQ or EINVAL: an undecodable or incomplete sequence; skip one byte.
        out.append("\xEF\xBF\xBD");
        // Resuming one byte later lets the text after a bad byte survive: read as UTF-8, 61 FF 62
        // gives a, U+FFFD, b.
        ++src;
        --left;
        if (left == 0) {
            break;
        }
    }
    return out;
}

} // namespace

TextCodec TextCodec::Windows1252() {
    return TextCodec(std::string(kDefaultName), true);
}

std::optional<TextCodec> TextCodec::ForName(std::string_view name) {
    if (IsWindows1252Name(name)) {
        return Windows1252();
    }
    // The descriptor is opened only to learn whether iconv knows the name, and is closed again at
    // once. Encode opens the opposite direction itself and answers nothing if that fails.
    if (name.empty() || !OpenIconv("UTF-8", std::string(name))) {
        return std::nullopt;
    }
    return TextCodec(std::string(name), false);
}

std::string TextCodec::Decode(std::string_view bytes) const {
    if (m_bBuiltIn) {
        std::string out;
        out.reserve(bytes.size());
        for (const char b : bytes) {
            AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(b)));
        }
        return out;
    }
    const auto cd = OpenIconv("UTF-8", m_strName);
    // With replace set, Convert has no path that answers nothing, so the empty string stands for a
    // descriptor that could not be opened.
    return cd ? Convert(cd.get(), bytes, true).value_or(std::string{}) : std::string{};
}

std::optional<std::string> TextCodec::Encode(std::string_view utf8) const {
    // Validates the input for both kinds of codec; the decoded characters serve only the built-in
    // table, while iconv gets the original bytes.
    const auto chars = DecodeUtf8(utf8);
    if (!chars) {
        return std::nullopt;
    }
    if (m_bBuiltIn) {
        std::string out;
        out.reserve(chars->size());
        for (const char32_t c : *chars) {
            const auto b = UnicodeToWindows1252(c);
            if (!b) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(*b));
        }
        return out;
    }
    const auto cd = OpenIconv(m_strName, "UTF-8");
    if (!cd) {
        return std::nullopt;
    }
    // Without replace, one character the target cannot represent rejects the whole text rather
    // than leaving a gap in it.
    return Convert(cd.get(), utf8, false);
}

bool TextCodec::CanEncode(char32_t codePoint) const {
    if (m_bBuiltIn) {
        return UnicodeToWindows1252(codePoint).has_value();
    }
    std::string one;
    // AppendUtf8 would drop the high bits of an oversized value and could produce a different,
    // valid character: 0x410041 would come out as F0 90 81 81, which is U+10041.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return false;
    }
    AppendUtf8(one, codePoint);
    return Encode(one).has_value();
}

} // namespace korvel
