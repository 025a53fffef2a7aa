#include "editor/Korvel1View.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

#include "app/ChildFrame.h"
#include "editor/TagLineValidator.h"
#include "gesture/Korvel1Doc.h"
#include "platform/PackageTextSettings.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"

namespace korvel {

namespace {

// Where an opened animation sits on the form, and how much larger than it the frame is.
constexpr QPoint kAnimationPosition(30, 120);
constexpr int kAnimationFrameWidth = 391;
constexpr int kAnimationFrameExtraHeight = 160;
// How long an opened package's animation plays before it stands still.
constexpr int kInitialPlayMs = 100;

} // namespace

CKorvel1View::CKorvel1View(CKorvel1Doc* document, QWidget* parent)
    : QWidget(parent), m_btnPreview(this), m_ctlAnimation(this), m_pDocument(document) {
    BuildForm();
}

CKorvel1View::~CKorvel1View() = default;

QSize CKorvel1View::FormSize() {
    const DialogTemplate& form = DialogTemplates::GestureForm();
    return {DialogUnits::X(form.width), DialogUnits::Y(form.height)};
}

void CKorvel1View::BuildForm() {
    resize(FormSize());
    QGroupBox* group = nullptr;
    for (const ControlSpec& c : DialogTemplates::GestureForm().controls) {
        const QRect rect = DialogUnits::Rect(c.x, c.y, c.width, c.height);
        const QString text = QString::fromUtf8(c.text);
        QWidget* widget = nullptr;
        switch (c.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setFlat(true);
            widget = button;
            break;
        }
        case ControlKind::OwnerDrawButton:
            m_btnPreview.setFocusPolicy(Qt::NoFocus); // no tab stop
            widget = &m_btnPreview;
            break;
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            widget = edit;
            break;
        }
        case ControlKind::Label: {
            // The form was laid out for a narrower font than the desktop's: a label that does
            // not fit grows to the left, keeping its right edge next to its box.
            auto* label = new QLabel(text, this);
            QRect fitted = rect;
            const int needed = label->sizeHint().width();
            if (needed > fitted.width()) {
                fitted.setLeft(std::max(0, fitted.right() + 1 - needed));
            }
            label->setGeometry(fitted);
            continue;
        }
        case ControlKind::Frame:
            widget = &m_ctlAnimation;
            break;
        case ControlKind::GroupBox:
            group = new QGroupBox(text, this);
            widget = group;
            break;
        case ControlKind::DefaultPushButton:
        case ControlKind::Icon:
            continue;
        }
        widget->setGeometry(rect);
        switch (c.id) {
        case IDC_BUTTON_BROWSE:
            m_pButtonBrowse = static_cast<QPushButton*>(widget);
            break;
        case IDC_ANIMATION_BROWSE:
            m_pAnimationBrowse = static_cast<QPushButton*>(widget);
            break;
        case IDC_SOUND_BROWSE:
            m_pSoundBrowse = static_cast<QPushButton*>(widget);
            break;
        case IDC_BUTTON_FILE:
            m_pButtonFile = static_cast<QLineEdit*>(widget);
            break;
        case IDC_ANIMATION_FILE:
            m_pAnimationFile = static_cast<QLineEdit*>(widget);
            break;
        case IDC_SOUND_FILE:
            m_pSoundFile = static_cast<QLineEdit*>(widget);
            break;
        case IDC_TAGLINE:
            m_pTagLine = static_cast<QLineEdit*>(widget);
            break;
        default:
            break;
        }
    }
    // The group box frames the preview button; the button stays on top so that it gets the clicks.
    if (group) {
        group->lower();
    }
    m_pTagLine->setMaxLength(65535);
    m_pTagLine->setValidator(new TagLineValidator(PackageTextCodec(), m_pTagLine));
    connect(m_pTagLine, &QLineEdit::textChanged, this, &CKorvel1View::OnChangeTagLine);
    // The form's focus starts on its first control; tab order as the template lists the controls.
    setFocusProxy(m_pButtonBrowse);
    setTabOrder(m_pButtonBrowse, m_pAnimationBrowse);
    setTabOrder(m_pAnimationBrowse, m_pSoundBrowse);
    setTabOrder(m_pSoundBrowse, m_pTagLine);
}

QLineEdit* CKorvel1View::FileNameEdit(int id) const {
    switch (id) {
    case IDC_BUTTON_FILE:
        return m_pButtonFile;
    case IDC_ANIMATION_FILE:
        return m_pAnimationFile;
    case IDC_SOUND_FILE:
        return m_pSoundFile;
    default:
        return nullptr;
    }
}

void CKorvel1View::UpdateData(bool saveAndValidate) {
    const struct {
        QLineEdit* edit;
        QString* member;
    } fields[] = {{m_pSoundFile, &m_strSoundFile},
                  {m_pButtonFile, &m_strButtonFile},
                  {m_pAnimationFile, &m_strAnimationFile},
                  {m_pTagLine, &m_strTagLine}};
    for (const auto& field : fields) {
        if (saveAndValidate) {
            *field.member = field.edit->text();
        } else {
            const QSignalBlocker blocker(field.edit);
            field.edit->setText(*field.member);
        }
    }
}

void CKorvel1View::OnInitialUpdate() {
    UpdateData(false);
    for (QLineEdit* edit : {m_pAnimationFile, m_pButtonFile, m_pSoundFile}) {
        edit->setEnabled(false);
    }
    m_btnPreview.setToolTip(QStringLiteral("Preview your gesture."));
    m_pAnimationBrowse->setToolTip(QStringLiteral("Click to select your animation file."));
    m_pButtonBrowse->setToolTip(QStringLiteral("Click to select your button file."));
    m_pSoundBrowse->setToolTip(QStringLiteral("Click to select your sound file."));

    if (m_ctlAnimation.LoadedAsGif()) {
        const QSize size = m_ctlAnimation.GetDisplaySize();
        m_ctlAnimation.setGeometry(QRect(kAnimationPosition, size));
        ResizeParent(QSize(kAnimationFrameWidth, size.height() + kAnimationFrameExtraHeight));
        m_ctlAnimation.Play();
        // The animation shows its first frames, then stands still until a preview plays it; a
        // timer instead of the original's blocking wait keeps the window responsive meanwhile.
        QTimer::singleShot(kInitialPlayMs, &m_ctlAnimation, [this] { m_ctlAnimation.StopPlayback(); });
    } else {
        ResizeParentToFit();
    }
    if (m_pDocument) {
        m_pDocument->SetModifiedFlag(false);
    }
}

void CKorvel1View::OnActivateView(bool activate, CKorvel1View* activated, CKorvel1View* deactivated) {
    (void)activate;
    (void)activated;
    if (deactivated) {
        deactivated->m_ctlAnimation.StopPlayback();
    }
}

void CKorvel1View::OnChangeTagLine() {
    UpdateData(true);
    if (!m_pDocument) {
        return;
    }
    // The box admits only what the package encoding holds, so the text always encodes.
    m_pDocument->m_strTagLine = PackageTextCodec().Encode(m_strTagLine.toStdString()).value_or(std::string());
    m_pDocument->SetModifiedFlag(true);
}

void CKorvel1View::ResizeParentToFit() {
    if (auto* frame = qobject_cast<CChildFrame*>(parentWidget())) {
        frame->FitToView(FormSize());
    }
}

void CKorvel1View::ResizeParent(QSize outer) {
    if (auto* frame = qobject_cast<CChildFrame*>(parentWidget())) {
        frame->SetOuterSize(outer);
    }
}

} // namespace korvel
