#include "widgets/DialogBuilder.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "picture/PictureButton.h"
#include "resources/DialogUnits.h"
#include "widgets/GroupFrame.h"
#include "widgets/TextFit.h"
#include "widgets/WindowTitleFit.h"

namespace korvel {

namespace {

// A pushed button's frame and a taller font's line: two pixels more above, four below.
QRect WithLineRoom(const QRect& rect) {
    return rect.adjusted(0, -2, 0, 4);
}

} // namespace

DialogBuilder::DialogBuilder(QWidget* parent, const DialogTemplate& dialog)
    : m_parent(parent), m_dialog(dialog) {}

DialogBuilder& DialogBuilder::Use(int id, QWidget* widget) {
    m_controls[id] = widget;
    return *this;
}

DialogBuilder& DialogBuilder::Place(Placement placement) {
    m_placement = std::move(placement);
    return *this;
}

DialogBuilder& DialogBuilder::PadLabels() {
    m_padLabels = true;
    return *this;
}

DialogBuilder& DialogBuilder::FixSize(int extraWidth) {
    m_parent->setWindowTitle(Text(m_dialog.caption));
    m_parent->setFixedSize(DialogUnits::X(m_dialog.width) + extraWidth, DialogUnits::Y(m_dialog.height));
    return *this;
}

// The texts are translated in the context of the window they stand in, as its own tr() would.
QString DialogBuilder::Text(const char* text) const {
    return QCoreApplication::translate(m_parent->metaObject()->className(), text);
}

DialogBuilder& DialogBuilder::Build() {
    QWidget* group = nullptr;
    for (const ControlSpec& c : m_dialog.controls) {
        QRect rect = DialogUnits::Rect(c.x, c.y, c.width, c.height);
        if (m_placement) {
            rect = m_placement(c, rect);
        }
        const auto used = c.id ? m_controls.find(c.id) : m_controls.end();
        if (used != m_controls.end()) {
            if (auto* button = qobject_cast<QAbstractButton*>(used->second)) {
                button->setText(Text(c.text));
            }
            used->second->setGeometry(rect);
            continue;
        }
        QWidget* made = Make(c, rect);
        if (c.kind == ControlKind::GroupBox) {
            group = made;
        }
        if (c.id) {
            made->setObjectName(QStringLiteral("control%1").arg(c.id));
            m_controls[c.id] = made;
        }
    }
    // The group frame stands behind the controls it frames, so that they get the clicks.
    if (group) {
        group->lower();
    }
    return *this;
}

QWidget* DialogBuilder::Make(const ControlSpec& c, QRect rect) {
    switch (c.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(Text(c.text), m_parent);
        button->setGeometry(rect);
        return button;
    }
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(Text(c.text), m_parent);
        button->setGeometry(WithLineRoom(rect));
        button->setDefault(true);
        if (auto* dialog = qobject_cast<QDialog*>(m_parent)) {
            QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
        }
        return button;
    }
    case ControlKind::OwnerDrawButton: {
        auto* button = new CPictureButton(m_parent);
        button->setFocusPolicy(Qt::NoFocus); // no tab stop
        button->setGeometry(rect);
        return button;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(m_parent);
        edit->setGeometry(rect);
        return edit;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(Text(c.text), m_parent);
        if (m_padLabels) {
            label->setGeometry(WithLineRoom(rect));
        } else {
            DialogUnits::PlaceLabel(label, rect);
        }
        return label;
    }
    case ControlKind::Frame: {
        auto* line = new QFrame(m_parent);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        line->setGeometry(rect);
        return line;
    }
    case ControlKind::GroupBox: {
        auto* group = new GroupFrame(Text(c.text), m_parent);
        group->setGeometry(rect);
        return group;
    }
    case ControlKind::Icon: {
        auto* icon = new QLabel(m_parent);
        icon->setPixmap(QIcon(QStringLiteral(":/images/korvel-32.png")).pixmap(rect.size()));
        icon->setGeometry(rect);
        return icon;
    }
    }
    return nullptr;
}

void DialogBuilder::FitTexts() {
    TextFit::GrowDialog(m_parent);
    WindowTitleFit::WidenDialog(m_parent);
}

QWidget* DialogBuilder::Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

} // namespace korvel
