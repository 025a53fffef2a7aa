#pragma once

#include <QSize>

class QWidget;

namespace korvel {

/// Dialog layouts give each text a fixed rectangle, made for a font narrower than the desktop's.
/// With a larger font or a high-density screen a text can outgrow it and be cut off.
class TextFit {
public:
    /// Grows every label and button of @p dialog (its direct children) whose text does not fit
    /// its rectangle, keeping the rectangle's top left corner, and then the dialog's fixed size as
    /// far as its controls now reach, keeping its margins.
    static void GrowDialog(QWidget* dialog);

    /// Marks @p widget as one GrowDialog leaves as it is: a control whose pixels are captured
    /// (the button image is taken from it) must keep the size it was given.
    static void KeepSize(QWidget* widget);
    static bool KeepsSize(const QWidget* widget);

    /// The size @p widget needs to show its whole text (a label or a button), or an invalid size
    /// for any other widget or one without text.
    static QSize Needed(const QWidget* widget);
};

} // namespace korvel
