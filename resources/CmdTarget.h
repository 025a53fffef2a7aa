#pragma once

namespace korvel {

/// The state an enabling rule gives a command, asked just before a menu opens, while the program
/// is idle (toolbar) and again just before the command runs.
struct CCmdUI {
    int id = 0;
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
};

/// Something that handles commands: a view, a document, a frame or the application. Commands
/// are offered along a chain of targets; the first that handles one gets it.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    /// Runs command @p id; answers whether this target handles it.
    virtual bool OnCommand(int id) {
        (void)id;
        return false;
    }

    /// Applies this target's enabling rule for @p ui.id; answers whether this target handles the
    /// command at all (a command no target handles is disabled).
    virtual bool OnUpdateCommand(CCmdUI& ui) {
        (void)ui;
        return false;
    }
};

} // namespace korvel
