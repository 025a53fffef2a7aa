#pragma once

#include <QString>
#include <QWidget>

#include "app/CmdTarget.h"
#include "picture/AnimatedPicture.h"
#include "picture/PictureButton.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel {

class CKorvel1Doc;

/// The gesture form: the three file pickers with the names of the files picked, the preview
/// button showing the button image, the tag line box, and the animation control below. The view
/// of one gesture document, inside its child frame.
class CKorvel1View : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CKorvel1View(CKorvel1Doc* document, QWidget* parent = nullptr);
    ~CKorvel1View() override;

    CKorvel1Doc* GetDocument() const { return m_pDocument; }

    // Bound to the form's controls by UpdateData.
    CPictureButton m_btnPreview;
    QString m_strSoundFile;
    QString m_strButtonFile;
    QString m_strAnimationFile;
    QString m_strTagLine;
    CAnimatedPicture m_ctlAnimation;

    /// Moves the members into the controls (false) or the controls into the members (true).
    /// Loading blocks the controls' change notifications.
    void UpdateData(bool saveAndValidate);
    /// The first update after the document was made or opened: fills the controls, places an
    /// opened GIF animation and sizes the frame, and leaves the document not modified.
    void OnInitialUpdate();
    /// Any activation change of the gesture window stops the animation and sound of the view
    /// being deactivated (the framework passes this view itself when its window gains or loses
    /// activation).
    void OnActivateView(bool activate, CKorvel1View* activated, CKorvel1View* deactivated);

    /// The form's own size in pixels.
    static QSize FormSize();

    QLineEdit* TagLineEdit() const { return m_pTagLine; }
    QLineEdit* FileNameEdit(int id) const;

    /// Every change of the tag line goes into the document at once and marks it modified.
    void OnChangeTagLine();

private:
    void BuildForm();
    void ResizeParentToFit();
    void ResizeParent(QSize outer);

    CKorvel1Doc* m_pDocument;
    QPushButton* m_pButtonBrowse = nullptr;
    QPushButton* m_pAnimationBrowse = nullptr;
    QPushButton* m_pSoundBrowse = nullptr;
    QLineEdit* m_pButtonFile = nullptr;
    QLineEdit* m_pAnimationFile = nullptr;
    QLineEdit* m_pSoundFile = nullptr;
    QLineEdit* m_pTagLine = nullptr;
};

} // namespace korvel
