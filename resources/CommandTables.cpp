/*
 * Holds the menus, shortcut keys and toolbar as constant data, tied together by command ids. Each
 * function builds its table on the first call and then hands out a reference to that same table,
 * which stays valid until the program exits. The tables do not check one another: a new command
 * has to be added by hand to each one that should offer it.
 */
#include "resources/CommandTables.h"

#include "resources/CommandIds.h"

namespace korvel {

namespace {

// Id 0 marks a separator, so no real command may use 0. Each use puts a copy in a menu's list.
const MenuItemSpec kSeparator{0, nullptr};

} // namespace

const std::vector<MenuSpec>& CommandTables::MainFrameMenu() {
    static const std::vector<MenuSpec> menu = {
        {"&File",
         {{ID_FILE_NEW, "&New\tCtrl+N"},
          {ID_FILE_OPEN, "&Open...\tCtrl+O"},
          kSeparator,
          {ID_FILE_MRU_FILE1, "Recent File"},
          kSeparator,
          {ID_APP_EXIT, "E&xit"}}},
        {"&View", {{ID_VIEW_TOOLBAR, "&Toolbar"}, {ID_VIEW_STATUS_BAR, "&Status Bar"}}},
        {"&Help",
         {{ID_HELP_WEBSITE, "&Zandro Chat on the web"},
          kSeparator,
          {ID_APP_ABOUT, "&About Zandro Korvel..."}}},
    };
    return menu;
}

// Repeats the File, View and Help entries of MainFrameMenu rather than sharing them, so a change
// to a common entry has to be made in both.
const std::vector<MenuSpec>& CommandTables::GestureMenu() {
    static const std::vector<MenuSpec> menu = {
        {"&File",
         {{ID_FILE_NEW, "&New\tCtrl+N"},
          {ID_FILE_OPEN, "&Open...\tCtrl+O"},
          {ID_FILE_CLOSE, "&Close"},
          {ID_FILE_SAVE, "&Save\tCtrl+S"},
          {ID_FILE_SAVE_AS, "Save &As..."},
          {ID_FILE_DELETEGESTURE, "&Delete Gesture..."},
          kSeparator,
          {ID_FILE_SAVEBUTTON, "Save &Button"},
          {ID_FILE_SAVEANIMATION, "Save Ani&mation"},
          {ID_FILE_SAVESOUND, "Save So&und File"},
          kSeparator,
          {ID_FILE_MRU_FILE1, "Recent File"},
          kSeparator,
          {ID_APP_EXIT, "E&xit"}}},
        {"&Edit",
         {{ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
          kSeparator,
          {ID_EDIT_CUT, "Cu&t\tCtrl+X"},
          {ID_EDIT_COPY, "&Copy\tCtrl+C"},
          {ID_EDIT_PASTE, "&Paste\tCtrl+V"}}},
        {"&View",
         {{ID_VIEW_TOOLBAR, "&Toolbar"},
          {ID_VIEW_STATUS_BAR, "&Status Bar"},
          kSeparator,
          {ID_VIEW_PROPERTIES, "Properties"}}},
        {"&Tools", {{ID_TOOLS_EMOTICONCREATOR, "&Emoticon Creator\tCtrl+E"}}},
        {"&Window", {{ID_WINDOW_CASCADE, "&Cascade"}, {ID_WINDOW_TILE_HORZ, "&Tile"}}},
        {"&Help",
         {{ID_HELP_WEBSITE, "&Zandro Chat on the web"},
          kSeparator,
          {ID_APP_ABOUT, "&About Zandro Korvel..."}}},
    };
    return menu;
}

// The binding itself is here; the shortcut after the tab in a menu text is only what is shown.
// Four commands have two keys, such as Ctrl+Z and Alt+Backspace for undo, of which the menu names
// the first. Help contents and the two pane commands are in neither menu, so among these tables
// only their keys reach them.
const std::vector<AcceleratorSpec>& CommandTables::Accelerators() {
    static const std::vector<AcceleratorSpec> table = {
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_E), ID_TOOLS_EMOTICONCREATOR},
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::Key_F1), ID_HELP_CONTENTS},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
    };
    return table;
}

// An empty entry takes the defaults, id 0 and image -1, and so is a separator. Separators use up
// no image: Open is the third entry but has image 1. Images are numbered explicitly, so moving a
// button keeps its picture.
const std::vector<ToolbarButtonSpec>& CommandTables::Toolbar() {
    static const std::vector<ToolbarButtonSpec> toolbar = {
        {ID_FILE_NEW, 0},
        {},
        {ID_FILE_OPEN, 1},
        {ID_FILE_SAVE, 2},
        {},
        {ID_FILE_DELETEGESTURE, 3},
        {},
        {ID_FILE_SAVEBUTTON, 4},
        {ID_FILE_SAVEANIMATION, 5},
        {ID_FILE_SAVESOUND, 6},
        {},
        {ID_VIEW_PROPERTIES, 7},
        {},
        {ID_TOOLS_EMOTICONCREATOR, 8},
        {},
        {ID_HELP_WEBSITE, 9},
        {ID_APP_ABOUT, 10},
    };
    return toolbar;
}

} // namespace korvel
