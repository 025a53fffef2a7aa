/*
 * Describes the layouts of the program's dialogs as constant data, in dialog units rather than
 * pixels. Each function builds its template on the first call and returns a reference to that one
 * copy from then on. Control looks up a single entry by id within a given template, and the
 * pointer it returns points into that template's own list.
 */
#include "resources/DialogTemplates.h"

namespace korvel {

const DialogTemplate& DialogTemplates::About() {
    static const DialogTemplate about = {
        "About Zandro Korvel",
        235,
        62,
        {
            {0, ControlKind::Icon, "", 12, 13, 21, 20},
            {0, ControlKind::Label, "Zandro Korvel Version 1.0", 40, 12, 114, 8},
            {0, ControlKind::Label, "Gestures for Zandro Chat. Free software.", 40, 27, 135, 8},
            {1, ControlKind::DefaultPushButton, "OK", 178, 7, 50, 14},
            {0, ControlKind::Label, "Splash picture and icons drawn by the team.", 40, 42, 132, 8},
        },
    };
    return about;
}

// The three file rows are 16 units apart, at 7, 23 and 39. In each, the edit ends at 110 + 97 =
// 207 and its browse button starts at 213, so a change to one row needs the same in the others.
// Through DialogUnits the form's 254 x 77 units come to 381 x 125 pixels.
const DialogTemplate& DialogTemplates::GestureForm() {
    static const DialogTemplate form = {
        "",
        254,
        77,
        {
            {IDC_BUTTON_BROWSE, ControlKind::PushButton, "...", 213, 7, 34, 12},
            {IDC_ANIMATION_BROWSE, ControlKind::PushButton, "...", 213, 23, 34, 12},
            {IDC_SOUND_BROWSE, ControlKind::PushButton, "...", 213, 39, 34, 12},
            {IDC_PREVIEW, ControlKind::OwnerDrawButton, "", 31, 27, 10, 10},
            {IDC_BUTTON_FILE, ControlKind::Edit, "", 110, 7, 97, 12},
            {IDC_ANIMATION_FILE, ControlKind::Edit, "", 110, 23, 97, 12},
            {IDC_SOUND_FILE, ControlKind::Edit, "", 110, 39, 97, 12},
            {0, ControlKind::Label, "Button Image:", 63, 8, 45, 8},
            {0, ControlKind::Label, "Animation:", 75, 24, 34, 8},
            {0, ControlKind::Label, "Sound File:", 73, 40, 36, 8},
            {IDC_ANIMATION, ControlKind::Frame, "", 234, 61, 13, 10},
            {0, ControlKind::GroupBox, "Button", 19, 14, 34, 32},
            {IDC_TAGLINE, ControlKind::Edit, "", 52, 55, 195, 13},
            {0, ControlKind::Label, "Tag Line:", 19, 56, 31, 8},
        },
    };
    return form;
}

const DialogTemplate& DialogTemplates::EmoticonCreator() {
    static const DialogTemplate creator = {
        "Emoticon Creator",
        111,
        68,
        {
            {IDC_EMOTE_IMAGE, ControlKind::PushButton, "Load Image", 55, 25, 49, 12},
            {0, ControlKind::Label, "Emote Text:", 8, 10, 39, 8},
            {IDC_EMOTE_TEXT, ControlKind::Edit, "", 55, 8, 49, 12},
            {0, ControlKind::Label, "Emote Image:", 7, 27, 44, 8},
            {IDC_COMPILE, ControlKind::PushButton, "Compile", 49, 47, 55, 14},
            {IDC_EMOTE_CANCEL, ControlKind::PushButton, "Cancel", 7, 47, 36, 14},
        },
    };
    return creator;
}

// Id 1046 is also IDC_EMOTE_TEXT in the Emoticon Creator. Ids need to be unique only within one
// template, which is why Control takes the dialog as well as the id.
const DialogTemplate& DialogTemplates::GestureOpenStrip() {
    static const DialogTemplate strip = {
        "",
        284,
        26,
        {
            {1046, ControlKind::Edit, "", 29, 7, 248, 12},
            {1047, ControlKind::OwnerDrawButton, "", 12, 8, 10, 10},
        },
    };
    return strip;
}

// The first match in list order wins. Asking for id 0 therefore does not give nullptr when the
// dialog has unnamed controls: for the About box it gives the icon.
const ControlSpec* DialogTemplates::Control(const DialogTemplate& dialog, int id) {
    for (const ControlSpec& control : dialog.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// The labels reading "Static" are the value fields; they have ids so that they can be found and
// filled, while their captions have id 0. A value belongs to the caption at the same height, not
// to its neighbour in the list: the tag line row at 52 is listed after the total at 70. The frame
// 2 units high at 63 draws the line between those two rows.
const DialogTemplate& DialogTemplates::Properties() {
    static const DialogTemplate properties = {
        "Gesture Properties",
        114,
        107,
        {
            {1, ControlKind::DefaultPushButton, "OK", 7, 84, 100, 14},
            {0, ControlKind::Label, "Button Size:", 7, 8, 39, 8},
            {IDC_BUTTON_SIZE, ControlKind::Label, "Static", 63, 8, 44, 8},
            {0, ControlKind::Label, "Animation Size:", 7, 23, 49, 8},
            {0, ControlKind::Label, "Sound Size:", 7, 38, 39, 8},
            {IDC_ANIMATION_SIZE, ControlKind::Label, "Static", 63, 23, 44, 9},
            {IDC_SOUND_SIZE, ControlKind::Label, "Static", 63, 38, 44, 10},
            {0, ControlKind::Label, "Total Size:", 7, 70, 34, 8},
            {IDC_TOTAL_SIZE, ControlKind::Label, "Static", 63, 70, 44, 9},
            {0, ControlKind::Frame, "", 7, 63, 100, 2},
            {0, ControlKind::Label, "Tag Line:", 7, 52, 31, 8},
            {IDC_TAGLINE_SIZE, ControlKind::Label, "Static", 64, 52, 43, 8},
        },
    };
    return properties;
}

} // namespace korvel
