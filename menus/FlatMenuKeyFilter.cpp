#include "menus/FlatMenuKeyFilter.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

#include "menus/FlatMenu.h"
#include "menus/FlatMenuRules.h"

namespace korvel {

CFlatMenuKeyFilter::CFlatMenuKeyFilter(QMenu* menu) : QObject(menu), m_pMenu(menu) {
    menu->installEventFilter(this);
}

bool CFlatMenuKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pMenu || event->type() != QEvent::KeyPress || !FlatMenuIsOwnerDrawn(m_pMenu)) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    constexpr Qt::KeyboardModifiers kCharacterModifiers =
        Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier;
    // Characters only: arrows, Return, Escape, Space and Ctrl combinations stay the menu's.
    if (text.size() != 1 || !text[0].isPrint() || text[0].isSpace() ||
        (key->modifiers() & ~kCharacterModifiers)) {
        return false;
    }
    const quint32 answer = FlatMenuMenuChar(m_pMenu, text[0], MenuCharFlags::kPopup);
    if (answer >> 16 == MenuCharFlags::kExecute) {
        // Chosen as Return chooses the highlighted item: the menus close and the command runs
        // (a disabled item is only highlighted).
        QAction* action = m_pMenu->actions().value(static_cast<qsizetype>(answer & 0xFFFF));
        if (action) {
            m_pMenu->setActiveAction(action);
            QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(m_pMenu, &choose);
        }
    }
    // The key is answered either way: the menu's own search would only move the highlight.
    return true;
}

} // namespace korvel
