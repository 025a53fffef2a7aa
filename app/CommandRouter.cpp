/*
 * Links menu items, toolbar buttons and keys to command targets by numeric id. A trigger reaches
 * Execute, which first calls Update and then offers the command along the chain until one target
 * takes it. Update asks the same chain for the command's state and writes it to the shared action,
 * so everything showing that action changes together. The chain is a function called anew for each
 * walk, so it can follow a change of the active window.
 */
#include "app/CommandRouter.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

#include "resources/ActionCommand.h"
#include "resources/CommandTables.h"
#include "resources/StringTable.h"

namespace korvel {

CommandRouter::CommandRouter(QWidget* window, TargetChain chain)
    : QObject(window), m_pWindow(window), m_chain(std::move(chain)) {
    // The dispatcher signals just before the event loop sleeps, which serves as the idle moment.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CommandRouter::OnAboutToBlock);
    }
}

CommandRouter::~CommandRouter() = default;

QAction* CommandRouter::Action(int id, const QString& text) {
    if (QAction* existing = m_actions.value(id)) {
        // An empty text keeps the wording set earlier, so callers can fetch an action by id alone.
        if (!text.isEmpty()) {
            existing->setText(text);
        }
        return existing;
    }
    auto* action = new QAction(text, m_pWindow);
    SetActionCommand(action, id);
    action->setStatusTip(StringTable::Prompt(id));
    const QString tooltip = StringTable::Tooltip(id);
    if (!tooltip.isEmpty()) {
        action->setToolTip(tooltip);
    }
    // Stays disabled until Update finds a target that handles the id.
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    m_actions.insert(id, action);
    return action;
}

void CommandRouter::InstallAccelerators() {
    for (const AcceleratorSpec& accelerator : CommandTables::Accelerators()) {
        auto* shortcut = new QShortcut(accelerator.key, m_pWindow);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = accelerator.id;
        // Bound to the id, not to a QAction, so a key works even if Action was never called for
        // its command.
        connect(shortcut, &QShortcut::activated, this, [this, id] { Execute(id); });
        m_shortcuts.push_back(shortcut);
    }
}

void CommandRouter::WatchMenu(QMenu* menu) {
    // The action list is read at each opening, so entries added to the menu later are covered too.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateActions(menu->actions()); });
}

void CommandRouter::UpdateWhenIdle(const std::vector<QAction*>& actions) {
    for (QAction* action : actions) {
        m_idleActions.emplace_back(action);
    }
}

bool CommandRouter::Update(int id) {
    CCmdUI ui;
    ui.id = id;
    bool handled = false;
    for (CCmdTarget* target : m_chain()) {
        // The first target to answer true decides; those after it are not asked.
        if (target && target->OnUpdateCommand(ui)) {
            handled = true;
            break;
        }
    }
    // An unhandled command ends up disabled whatever ui.enabled holds.
    const bool enabled = handled && ui.enabled;
    if (QAction* action = m_actions.value(id)) {
        action->setEnabled(enabled);
        // For a rule that sets no check state, the action's own is left alone.
        if (ui.checkable) {
            action->setCheckable(true);
            action->setChecked(ui.checked);
        }
    }
    return enabled;
}

bool CommandRouter::Execute(int id) {
    // Refuses commands during the idle pass, when rules are still being asked.
    if (m_bUpdating || !Update(id)) {
        return false;
    }
    for (CCmdTarget* target : m_chain()) {
        if (target && target->OnCommand(id)) {
            return true;
        }
    }
    return false;
}

void CommandRouter::UpdateActions(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        // Actions with id 0 are skipped, as they carry no command.
        if (const int id = ActionCommand(action)) {
            Update(id);
        }
    }
}

void CommandRouter::OnAboutToBlock() {
    // Guarded: an enabling rule may itself spin the event loop (it must not, but a stray one
    // would otherwise recurse here).
    if (m_bUpdating) {
        return;
    }
    m_bUpdating = true;
    for (const QPointer<QAction>& action : m_idleActions) {
        // The guarded pointer turns null when its action is deleted, so such entries are passed
        // over.
        if (action) {
            Update(ActionCommand(action));
        }
    }
    m_bUpdating = false;
}

} // namespace korvel
