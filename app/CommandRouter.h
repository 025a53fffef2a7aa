#pragma once

#include <functional>
#include <vector>

#include <QHash>
#include <QObject>
#include <QPointer>

#include "resources/CmdTarget.h"

class QAction;
class QMenu;
class QShortcut;
class QWidget;

namespace korvel {

/// Turns command ids into actions and offers each command along the chain of targets (the
/// current view, its document, its frame, the main frame, the application). A command that no
/// target handles is disabled and its accelerator does nothing. Enabling rules run before a menu
/// opens, when the event loop is about to wait (for the toolbar's actions) and again just before
/// a command runs, so a stale state never runs a command.
class CommandRouter : public QObject {
    Q_OBJECT
public:
    using TargetChain = std::function<std::vector<CCmdTarget*>()>;

    /// The actions and accelerators belong to @p window.
    CommandRouter(QWidget* window, TargetChain chain);
    ~CommandRouter() override;

    /// The one action of command @p id (made on first use), with its text, prompt and tooltip.
    QAction* Action(int id, const QString& text = {});
    /// Installs the accelerators on the window; each runs its command through Execute.
    void InstallAccelerators();
    /// Runs the enabling rules of the actions of @p menu when it is about to show.
    void WatchMenu(QMenu* menu);
    /// Runs the enabling rules of these actions while the program is idle.
    void UpdateWhenIdle(const std::vector<QAction*>& actions);

    /// Applies the rule of command @p id to its action; answers whether it is enabled.
    bool Update(int id);
    /// Runs command @p id if, asked once more, its rule enables it; answers whether it ran.
    bool Execute(int id);

private:
    void UpdateActions(const QList<QAction*>& actions);
    void OnAboutToBlock();

    QWidget* m_pWindow;
    TargetChain m_chain;
    QHash<int, QAction*> m_actions;
    std::vector<QPointer<QAction>> m_idleActions;
    std::vector<QShortcut*> m_shortcuts;
    bool m_bUpdating = false;
};

} // namespace korvel
