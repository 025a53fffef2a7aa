#pragma once

#include <cstddef>

#include <QValidator>

#include "platform/TextCodec.h"

namespace korvel {

/// Admits a package text (a tag line, an emote text) only while it fits the package: every
/// character must have a form in the package text encoding, and the encoded text must stay
/// within its byte limit. Characters that do not fit are refused as they are typed or pasted,
/// so a document never holds a text that would be saved differently.
class PackageTextValidator : public QValidator {
    Q_OBJECT
public:
    PackageTextValidator(TextCodec codec, std::size_t maxBytes, QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

private:
    TextCodec m_codec;
    std::size_t m_nMaxBytes;
};

} // namespace korvel
