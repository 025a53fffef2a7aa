#pragma once

#include <QString>

namespace korvel {

/// Ids of the status-bar prompts of the windows' system menus and the Window menu's list, in the
/// string table.
inline constexpr int kPromptWindowSize = 61184;
inline constexpr int kPromptWindowMove = 61185;
inline constexpr int kPromptMinimize = 61186;
inline constexpr int kPromptMaximize = 61187;
inline constexpr int kPromptNextWindow = 61188;
inline constexpr int kPromptPreviousWindow = 61189;
inline constexpr int kPromptCloseWindow = 61190;
inline constexpr int kPromptRestore = 61202;
inline constexpr int kPromptTaskList = 61203;
inline constexpr int kPromptActivateWindow = 61215;

/// The program's string table. A command's string holds its status-bar prompt, then a newline
/// and its tooltip when it has one.
class StringTable {
public:
    /// The whole string of @p id, or an empty one when the table has none.
    static QString Load(int id);
    /// The status-bar prompt of a command: the first line of its string.
    static QString Prompt(int id);
    /// The tooltip of a command: the second line of its string, empty without one.
    static QString Tooltip(int id);
};

} // namespace korvel
