#include "editor/PropertiesDialog.h"

#include <algorithm>
#include <utility>

#include <QLabel>

#include "editor/PropertyTexts.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/DialogBuilder.h"

namespace korvel {

CPropertiesDialog::CPropertiesDialog(const PropertyTexts& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_strAnimationSize(QString::fromStdString(texts.animationSize)),
      m_strButtonSize(QString::fromStdString(texts.buttonSize)),
      m_strSoundSize(QString::fromStdString(texts.soundSize)),
      m_strTotalSize(QString::fromStdString(texts.totalSize)),
      m_strTagLineSize(QString::fromStdString(texts.tagLineSize)) {
    const DialogTemplate& properties = DialogTemplates::Properties();
    // The layout was made for a narrower font than the desktop's: the column of sizes moves right
    // as far as the widest caption needs, and the dialog grows with it.
    int captionRight = 0;
    int valueLeft = 1 << 30;
    for (const ControlSpec& c : properties.controls) {
        if (c.kind == ControlKind::Label && c.id == 0) {
            const QRect rect = DialogUnits::Rect(c.x, c.y, c.width, c.height);
            captionRight = std::max(captionRight, rect.left() + fontMetrics().horizontalAdvance(tr(c.text)));
        } else if (c.kind == ControlKind::Label) {
            valueLeft = std::min(valueLeft, DialogUnits::X(c.x));
        }
    }
    const int shift = std::max(0, captionRight + 6 - valueLeft);
    DialogBuilder form(this, properties);
    form.FixSize(shift)
        .PadLabels()
        .Place([shift](const ControlSpec& c, QRect rect) {
            if (c.kind != ControlKind::Label) {
                return rect.adjusted(0, 0, shift, 0);
            }
            // The captions reach over the gap; the sizes move over it, with room for a wider font.
            return c.id ? rect.translated(shift, 0).adjusted(0, 0, 30, 0) : rect.adjusted(0, 0, shift, 0);
        })
        .Build();
    const std::pair<int, const QString*> sizes[] = {{IDC_BUTTON_SIZE, &m_strButtonSize},
                                                    {IDC_ANIMATION_SIZE, &m_strAnimationSize},
                                                    {IDC_SOUND_SIZE, &m_strSoundSize},
                                                    {IDC_TOTAL_SIZE, &m_strTotalSize},
                                                    {IDC_TAGLINE_SIZE, &m_strTagLineSize}};
    for (const auto& [id, text] : sizes) {
        form.Control<QLabel>(id)->setText(*text);
    }
    form.FitTexts();
}

} // namespace korvel
