#pragma once

#include <vector>

namespace korvel {

/// The kinds of control the program's dialog templates hold.
enum class ControlKind { PushButton, OwnerDrawButton, DefaultPushButton, Edit, Label, Frame, GroupBox, Icon };

/// One control of a dialog template, positions and sizes in dialog units.
struct ControlSpec {
    int id; ///< 0 for controls that nothing refers to
    ControlKind kind;
    const char* text;
    int x, y, width, height;
};

/// One dialog template: its size in dialog units and its controls in tab order.
struct DialogTemplate {
    const char* caption;
    int width, height;
    std::vector<ControlSpec> controls;
};

/// Control ids of the gesture form.
enum FormControlId : int {
    IDC_BUTTON_FILE = 1000,
    IDC_ANIMATION_FILE = 1001,
    IDC_SOUND_FILE = 1002,
    IDC_BUTTON_BROWSE = 1004,
    IDC_ANIMATION_BROWSE = 1005,
    IDC_SOUND_BROWSE = 1006,
    IDC_PREVIEW = 1007,
    IDC_ANIMATION = 1009,
    IDC_TAGLINE = 1045,
};

/// Control ids of the properties dialog.
enum PropertiesControlId : int {
    IDC_BUTTON_SIZE = 1027,
    IDC_ANIMATION_SIZE = 1028,
    IDC_SOUND_SIZE = 1029,
    IDC_TOTAL_SIZE = 1030,
    IDC_TAGLINE_SIZE = 1031,
};

/// Control ids of the Emoticon Creator.
enum EmoticonControlId : int {
    IDC_EMOTE_TEXT = 1046,
    IDC_COMPILE = 1049,
    IDC_EMOTE_CANCEL = 1050,
    IDC_EMOTE_IMAGE = 1051,
};

/// The program's dialog templates.
class DialogTemplates {
public:
    /// Template 100: the About box.
    static const DialogTemplate& About();
    /// Template 101: the gesture form.
    static const DialogTemplate& GestureForm();
    /// Template 137: the gesture properties.
    static const DialogTemplate& Properties();
    /// Template 190: the Emoticon Creator.
    static const DialogTemplate& EmoticonCreator();
    /// Template 189: the strip below the open dialog.
    static const DialogTemplate& GestureOpenStrip();
    /// The control @p id of @p dialog, or nothing.
    static const ControlSpec* Control(const DialogTemplate& dialog, int id);
};

} // namespace korvel
