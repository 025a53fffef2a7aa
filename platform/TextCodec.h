#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

/// Converts the 8-bit texts stored in packages (tag lines, emote texts) to and from UTF-8.
///
/// The default is Windows-1252 through a table of our own in which every byte maps to exactly one
/// character and back: the five bytes Windows-1252 leaves undefined map to the C1 controls of the
/// same value. Opening and saving a package therefore keeps every byte of its text. Any other
/// encoding iconv knows can be chosen by name; it is only as lossless as that encoding.
class TextCodec {
public:
    static constexpr std::string_view kDefaultName = "windows-1252";

    /// The default codec.
    static TextCodec Windows1252();

    /// The codec of that name ("windows-1252" and its aliases use the built-in table), or
    /// nothing when iconv does not know the name.
    static std::optional<TextCodec> ForName(std::string_view name);

    const std::string& name() const { return m_strName; }

    /// Stored bytes to UTF-8. Bytes that the encoding cannot decode become U+FFFD.
    std::string Decode(std::string_view bytes) const;

    /// UTF-8 to stored bytes, or nothing when some character has no form in the encoding
    /// (or @p utf8 is not valid UTF-8).
    std::optional<std::string> Encode(std::string_view utf8) const;

    /// Whether the one character @p codePoint can be stored.
    bool CanEncode(char32_t codePoint) const;

private:
    TextCodec(std::string name, bool builtIn) : m_strName(std::move(name)), m_bBuiltIn(builtIn) {}

    std::string m_strName;
    bool m_bBuiltIn;
};

} // namespace korvel
