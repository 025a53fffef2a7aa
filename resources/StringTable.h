#pragma once

#include <QString>

namespace korvel {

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
