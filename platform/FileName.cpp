/*
 * Carries file names between raw bytes, QString, Qt's dialogs and URLs without losing bytes that
 * are not UTF-8. FileNameFromBytes and FileNameToPath are the two directions of one escape scheme,
 * and the other conversions end in them. Names from Qt first pass through FileNameFromQt, which
 * may search folders on disk to recover what Qt's decoding lost; names from URLs are taken from
 * the percent-encoded bytes instead.
 */
#include "platform/FileName.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace korvel {

namespace {

// The length of the valid UTF-8 sequence at the start of @p bytes and its code point, or 0.
std::size_t DecodeUtf8(std::string_view bytes, char32_t& code) {
    // Plain char may be signed, which would spoil the comparisons and shifts below. The caller
    // must pass at least one byte.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // The smallest code point that needs this length. C0 AF would decode to 0x2F, a slash, but
    // 0x2F is below 0x80, so the overlong form is refused.
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Encoded surrogates are refused so that they can't be mistaken for escapes: ED B2 80 would
    // give U+DC80, the escape of the single byte 80. Its three bytes are escaped one by one
    // instead.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < min || code > 0x10FFFF || surrogate ? 0 : length;
}

// The reverse of DecodeUtf8: U+00E9 becomes C3 A9. It does not check the code point, so callers
// must replace lone surrogates first.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Added to a byte that is not valid UTF-8: E9 becomes U+DCE9. Bytes below 0x80 always decode, so
// escapes run from U+DC80 to U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

} // namespace

QString FileNameFromBytes(std::string_view bytes) {
    QString name;
    name.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(bytes, code);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the very next one: in E9 41 the
            // first byte is escaped and the "A" is still read as a letter.
            name += QChar(char16_t(kEscapeBase | static_cast<unsigned char>(bytes.front())));
            bytes.remove_prefix(1);
            continue;
        }
        if (code >= 0x10000) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        bytes.remove_prefix(length);
    }
    return name;
}

std::filesystem::path FileNameToPath(const QString& name) {
    std::string bytes;
    bytes.reserve(std::size_t(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // Whole pairs must be tested before escapes, because the second half of a pair can lie in
        // the escape range: U+1F480 is D83D DC80, and its DC80 is not an escaped byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += char(unit & 0xFF); // an escaped byte
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(bytes, 0xFFFD); // half a pair that no name decoded here can hold
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return std::filesystem::path(std::move(bytes));
}

QString FileNameFromQt(const QString& qtName) {
    constexpr QChar kReplacement(0xFFFD);
    if (!qtName.contains(kReplacement)) {
        return qtName;
    }
    std::error_code error;
    // An error counts as not found here, and the search below goes on.
    if (std::filesystem::exists(FileNameToPath(qtName), error)) {
        return qtName; // a name that really holds U+FFFD
    }
    // Part by part from the start, so that a folder whose name was lost is found too.
    const QStringList parts = qtName.split(QLatin1Char('/'));
    QString resolved = parts.first(); // empty for an absolute name
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString found = part;
        if (part.contains(kReplacement)) {
            // Uses the parts already resolved, so a lost folder name is recovered before the
            // folder is opened. For the first part of an absolute name this is the root.
            const std::filesystem::path folder =
                FileNameToPath(resolved.isEmpty() ? QStringLiteral("/") : resolved);
            int matches = 0;
            for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
                 it.increment(error)) {
                const std::string bytes = it->path().filename().native();
                // Decodes each entry as Qt does, so that both sides carry the same losses and can
                // be compared.
                if (QFile::decodeName(QByteArray::fromStdString(bytes)) == part) {
                    found = FileNameFromBytes(bytes);
                    ++matches;
                }
            }
            // A folder that can't be read gives no matches, so its part also stays as Qt spelt it.
            if (matches != 1) {
                found = part; // none, or several that Qt spells alike: which one is meant is unknown
            }
        }
        resolved += QLatin1Char('/') + found;
    }
    return resolved;
}

QString FileNameFromUrl(const QUrl& url) {
    const QString host = url.host();
    if (!url.isLocalFile() || (!host.isEmpty() && host != QStringLiteral("localhost"))) {
        return url.toLocalFile(); // another machine's file: Qt's own spelling of it
    }
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and "%E9" comes out as the
    // byte E9 rather than as a replacement character.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return FileNameFromBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

QString FileNameFromPath(const std::filesystem::path& path) {
    return FileNameFromBytes(path.native());
}

std::filesystem::path PathFromQt(const QString& qtName) {
    return FileNameToPath(FileNameFromQt(qtName));
}

std::filesystem::path PathFromUrl(const QUrl& url) {
    return FileNameToPath(FileNameFromUrl(url));
}

std::filesystem::path AbsoluteFileName(const std::filesystem::path& path) {
    if (path.empty()) {
        return path;
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        absolute = path; // no working folder: the name as given
    }
    // Works on the text alone and follows no links: "/a/link/.." becomes "/a/" wherever the link
    // leads.
    absolute = absolute.lexically_normal();
    // "/a/b/" has an empty last part and becomes "/a/b"; the root has no relative part and stays
    // "/".
    if (absolute.has_relative_path() && absolute.filename().empty()) {
        absolute = absolute.parent_path(); // "folder/" names the folder
    }
    return absolute;
}

} // namespace korvel
