#include "app/AboutDialog.h"

#include "resources/DialogTemplates.h"
#include "widgets/DialogBuilder.h"

namespace korvel {

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    DialogBuilder(this, DialogTemplates::About())
        .FixSize()
        .PadLabels()
        .Place([](const ControlSpec& c, QRect rect) {
            // Room for a font larger than the template's.
            return c.kind == ControlKind::Label ? rect.adjusted(0, 0, 40, 0) : rect;
        })
        .Build()
        .FitTexts();
}

} // namespace korvel
