/*
 * Compares the sentence built for a read error, word for word, with the one expected for each kind
 * of fault. It needs no package file, since the errors are put together by hand from fault, field
 * and numbers.
 */
#include <gtest/gtest.h>

#include "package/PackageReadError.h"

namespace korvel {
namespace {

// One sentence per fault, with "byte" for one and "bytes" otherwise, for both layouts' fields.
TEST(PackageReadError, DescribesEachFaultInOneSentence) {
    // In a TooShort case the numbers are the offset, the bytes wanted and the bytes left: 1377,
    // 15999 and 120 in the first. A length field "needs" its bytes while a content field "claims"
    // them, and 0 takes the plural.
    const struct {
        PackageReadError error;
        const char* text;
    } cases[] = {
        {{PackageFault::TooShort, PackageField::Animation, 1377, 15999, 120, {}},
         "the animation at offset 1377 claims 15999 bytes, but only 120 bytes are left in the file"},
        {{PackageFault::TooShort, PackageField::TagLine, 65, 1, 0, {}},
         "the tag line at offset 65 claims 1 byte, but only 0 bytes are left in the file"},
        {{PackageFault::TooShort, PackageField::SoundLength, 50, 4, 1, {}},
         "the sound length field at offset 50 needs 4 bytes, but only 1 byte is left in the file"},
        {{PackageFault::TooShort, PackageField::IdentifierLength, 0, 1, 0, {}},
         "the identifier length field at offset 0 needs 1 byte, but only 0 bytes are left in the file"},
        {{PackageFault::TooShort, PackageField::EmoteText, 1, 9, 1, {}},
         "the emote text at offset 1 claims 9 bytes, but only 1 byte is left in the file"},
        {{PackageFault::TooShort, PackageField::ImageLength, 4, 4, 2, {}},
         "the image length field at offset 4 needs 4 bytes, but only 2 bytes are left in the file"},
        {{PackageFault::Unreadable, PackageField::Button, 43, 1334, 1334, "Input/output error"},
         "the button image at offset 43 could not be read: Input/output error"},
        {{PackageFault::EmptyFile, PackageField::EmoteTextLength, 0, 1, 0, {}}, "the file is empty"},
        {{PackageFault::TooLarge, PackageField::Sound, 90, 4000000000, 4000000000, {}, 1073741824},
         "the sound at offset 90 is too large: it claims 4000000000 bytes, more than the 1073741824 bytes a "
         "package may hold there"},
        {{PackageFault::OutOfMemory, PackageField::Image, 5, 70000, 70000, {}},
         "there is not enough memory for the image at offset 5 (70000 bytes)"},
    };
    for (const auto& c : cases) {
        // Not every fault uses all its numbers: an unreadable button gives its offset and the
        // error text but no sizes, and an empty file not even the offset.
        EXPECT_EQ(c.error.Describe(), c.text);
    }
}

} // namespace
} // namespace korvel
