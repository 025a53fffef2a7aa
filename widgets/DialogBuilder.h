#pragma once

#include <functional>
#include <map>
#include <utility>

#include <QRect>

#include "resources/DialogTemplates.h"

class QWidget;

namespace korvel {

/// Makes the controls of a dialog template on a widget, in the template's order (its tab order),
/// at the template's rectangles in pixels, and hands them back by id. Each kind is made as one
/// control: a push button, a picture button, a line edit, a label, an etched line, a group frame
/// behind the controls it frames, the program's icon; the default push button accepts the dialog.
/// A widget of the caller's own can take a control's place instead.
class DialogBuilder {
public:
    /// Where a control stands, given its template entry and its rectangle in pixels.
    using Placement = std::function<QRect(const ControlSpec&, QRect)>;

    DialogBuilder(QWidget* parent, const DialogTemplate& dialog);

    /// @p widget takes the place of control @p id: it gets the control's rectangle and, a button,
    /// its text; the builder makes nothing for it.
    DialogBuilder& Use(int id, QWidget* widget);
    /// Moves or widens controls before they are made (the default leaves the rectangle as it is).
    DialogBuilder& Place(Placement placement);
    /// Labels keep the rectangle they are placed in, a line's room more above and below for a font
    /// taller than the layout's; without it a label grows about its rectangle as its text needs.
    DialogBuilder& PadLabels();

    /// The window's title and fixed size, the template's, @p extraWidth pixels wider.
    DialogBuilder& FixSize(int extraWidth = 0);
    /// Makes the controls.
    DialogBuilder& Build();
    /// Grows the texts that do not fit and then the dialog as far as they and its title need.
    void FitTexts();

    /// The control @p id, made or used, or null.
    QWidget* Control(int id) const;
    template <class T> T* Control(int id) const { return static_cast<T*>(Control(id)); }

private:
    QWidget* Make(const ControlSpec& control, QRect rect);
    QString Text(const char* text) const;

    QWidget* m_parent;
    const DialogTemplate& m_dialog;
    Placement m_placement;
    bool m_padLabels = false;
    std::map<int, QWidget*> m_controls;
};

} // namespace korvel
