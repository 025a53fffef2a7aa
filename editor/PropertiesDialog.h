#pragma once

#include <QDialog>
#include <QString>

namespace korvel {

struct PropertyTexts;

/// Shows how large the parts of a gesture are: button image, animation, sound, tag line and
/// their total. Only displays; OK, Enter and Escape close it.
class CPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    CPropertiesDialog(const PropertyTexts& texts, QWidget* parent = nullptr);

    QString m_strAnimationSize;
    QString m_strButtonSize;
    QString m_strSoundSize;
    QString m_strTotalSize;
    QString m_strTagLineSize;
};

} // namespace korvel
