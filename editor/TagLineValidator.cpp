/*
 * Checks a tag line by encoding the whole text each time, so the limit counts encoded bytes, not
 * characters.
 */
#include "editor/TagLineValidator.h"

#include "gesture/GesturePackage.h"

namespace korvel {

TagLineValidator::TagLineValidator(TextCodec codec, QObject* parent)
    : QValidator(parent), m_codec(std::move(codec)) {}

QValidator::State TagLineValidator::validate(QString& input, int& position) const {
    (void)position;
    const auto encoded = m_codec.Encode(input.toStdString());
    // Never Intermediate, so a line edit refuses the change at once.
    return encoded && encoded->size() <= kMaxTagLineBytes ? Acceptable : Invalid;
}

} // namespace korvel
