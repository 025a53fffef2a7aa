#pragma once

#include <QValidator>

#include "platform/TextCodec.h"

namespace korvel {

/// Admits a tag line only while it fits the package: every character must have a form in the
/// package text encoding, and the encoded text must stay within 65535 bytes. Characters that
/// do not fit are refused as they are typed or pasted, so the document never holds a text that
/// would be saved differently.
class TagLineValidator : public QValidator {
    Q_OBJECT
public:
    TagLineValidator(TextCodec codec, QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

private:
    TextCodec m_codec;
};

} // namespace korvel
