/*
 * Checks input by encoding the whole text on each edit.
 */
#include "widgets/PackageTextValidator.h"

namespace korvel {

PackageTextValidator::PackageTextValidator(TextCodec codec, std::size_t maxBytes, QObject* parent)
    : QValidator(parent), m_codec(std::move(codec)), m_nMaxBytes(maxBytes) {}

QValidator::State PackageTextValidator::validate(QString& input, int& position) const {
    (void)position;
    const auto encoded = m_codec.Encode(input.toStdString());
    // The limit is inclusive and counts encoded bytes, not characters; Intermediate is never
    // returned.
    return encoded && encoded->size() <= m_nMaxBytes ? Acceptable : Invalid;
}

} // namespace korvel
