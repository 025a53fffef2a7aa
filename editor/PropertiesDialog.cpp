#include "editor/PropertiesDialog.h"

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "editor/PropertyTexts.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/TextFit.h"
#include "widgets/WindowTitleFit.h"

namespace korvel {

CPropertiesDialog::CPropertiesDialog(const PropertyTexts& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_strAnimationSize(QString::fromStdString(texts.animationSize)),
      m_strButtonSize(QString::fromStdString(texts.buttonSize)),
      m_strSoundSize(QString::fromStdString(texts.soundSize)),
      m_strTotalSize(QString::fromStdString(texts.totalSize)),
      m_strTagLineSize(QString::fromStdString(texts.tagLineSize)) {
    const DialogTemplate& form = DialogTemplates::Properties();
    setWindowTitle(tr(form.caption));
    // The layout was made for a narrower font than the desktop's: the column of sizes moves right
    // as far as the widest caption needs, and the dialog grows with it.
    int captionRight = 0;
    int valueLeft = 1 << 30;
    for (const ControlSpec& c : form.controls) {
        if (c.kind == ControlKind::Label && c.id == 0) {
            const QRect rect = DialogUnits::Rect(c.x, c.y, c.width, c.height);
            captionRight = std::max(captionRight, rect.left() + fontMetrics().horizontalAdvance(tr(c.text)));
        } else if (c.kind == ControlKind::Label) {
            valueLeft = std::min(valueLeft, DialogUnits::X(c.x));
        }
    }
    const int shift = std::max(0, captionRight + 6 - valueLeft);
    setFixedSize(DialogUnits::X(form.width) + shift, DialogUnits::Y(form.height));
    for (const ControlSpec& c : form.controls) {
        QRect rect = DialogUnits::Rect(c.x, c.y, c.width, c.height);
        if (c.kind == ControlKind::Label && c.id != 0) {
            rect.translate(shift, 0);
        } else if (c.kind != ControlKind::Label) {
            rect.setWidth(rect.width() + shift);
        }
        switch (c.kind) {
        case ControlKind::DefaultPushButton: {
            auto* ok = new QPushButton(tr(c.text), this);
            ok->setGeometry(rect.adjusted(0, -2, 0, 4));
            ok->setDefault(true);
            connect(ok, &QPushButton::clicked, this, &QDialog::accept);
            break;
        }
        case ControlKind::Frame: {
            auto* line = new QFrame(this);
            line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            line->setGeometry(rect);
            break;
        }
        case ControlKind::Label: {
            QString text = tr(c.text);
            switch (c.id) {
            case IDC_BUTTON_SIZE:
                text = m_strButtonSize;
                break;
            case IDC_ANIMATION_SIZE:
                text = m_strAnimationSize;
                break;
            case IDC_SOUND_SIZE:
                text = m_strSoundSize;
                break;
            case IDC_TOTAL_SIZE:
                text = m_strTotalSize;
                break;
            case IDC_TAGLINE_SIZE:
                text = m_strTagLineSize;
                break;
            default:
                break;
            }
            auto* label = new QLabel(text, this);
            label->setObjectName(QStringLiteral("control%1").arg(c.id));
            label->setGeometry(rect.adjusted(0, -2, c.id ? 30 : shift, 4));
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
