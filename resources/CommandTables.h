#pragma once

#include <vector>

#include <QKeySequence>

namespace korvel {

/// One entry of a drop-down menu: a command with its text, or a separator (id 0).
struct MenuItemSpec {
    int id = 0;
    const char* text = nullptr; ///< with its '&' mnemonic and, after a tab, the shortcut shown
};

/// One drop-down menu of a menu bar.
struct MenuSpec {
    const char* title;
    std::vector<MenuItemSpec> items;
};

/// One accelerator: a key and the command it runs.
struct AcceleratorSpec {
    QKeySequence key;
    int id;
};

/// One toolbar entry: a command and its image in the toolbar strip, or a separator (id 0).
struct ToolbarButtonSpec {
    int id = 0;
    int image = -1;
};

/// The command vocabulary's fixed tables.
class CommandTables {
public:
    /// Menu 128, shown while no gesture window is active.
    static const std::vector<MenuSpec>& MainFrameMenu();
    /// Menu 129, shown while a gesture window is active.
    static const std::vector<MenuSpec>& GestureMenu();
    /// Accelerator table 128, in its order.
    static const std::vector<AcceleratorSpec>& Accelerators();
    /// Toolbar 128: 11 buttons with separators between the groups.
    static const std::vector<ToolbarButtonSpec>& Toolbar();
    /// The size of one toolbar image in the strip.
    static constexpr int kToolbarImageSize = 20;
};

} // namespace korvel
