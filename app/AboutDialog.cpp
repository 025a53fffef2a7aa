#include "app/AboutDialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/TextFit.h"
#include "widgets/WindowTitleFit.h"

namespace korvel {

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    const DialogTemplate& about = DialogTemplates::About();
    setWindowTitle(tr(about.caption));
    setFixedSize(DialogUnits::X(about.width), DialogUnits::Y(about.height));
    for (const ControlSpec& c : about.controls) {
        const QRect rect = DialogUnits::Rect(c.x, c.y, c.width, c.height);
        switch (c.kind) {
        case ControlKind::Icon: {
            auto* icon = new QLabel(this);
            icon->setPixmap(QIcon(QStringLiteral(":/images/korvel-32.png")).pixmap(rect.size()));
            icon->setGeometry(rect);
            break;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(tr(c.text), this);
            label->setGeometry(rect.adjusted(0, -2, 40, 4)); // room for a font larger than the template's
            break;
        }
        case ControlKind::DefaultPushButton: {
            auto* ok = new QPushButton(tr(c.text), this);
            ok->setGeometry(rect.adjusted(0, -2, 0, 4));
            ok->setDefault(true);
            connect(ok, &QPushButton::clicked, this, &QDialog::accept);
            break;
        }
        default:
            break;
        }
    }
    TextFit::GrowDialog(this);
    WindowTitleFit::WidenDialog(this);
}

} // namespace korvel
