#pragma once

class QAction;

namespace korvel {

/// The command id an action carries, 0 when it has none. The command router marks each action it
/// makes; the flat menus read the mark to find an item's text, picture and identifier.
int ActionCommand(const QAction* action);

/// Marks @p action as the action of command @p id.
void SetActionCommand(QAction* action, int id);

} // namespace korvel
