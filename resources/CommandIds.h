#pragma once

namespace korvel {

/// Command identifiers: the standard numbers for standard commands and the program's own from
/// 32771 up. The same numbers identify the commands' strings in the string table.
enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_DELETEGESTURE = 32775,
    ID_FILE_SAVEBUTTON = 32773,
    ID_FILE_SAVEANIMATION = 32771,
    ID_FILE_SAVESOUND = 32772,
    ID_FILE_MRU_FILE1 = 57616, ///< the first of the recent-file entries, 57616 to 57631
    ID_APP_EXIT = 57665,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_CUT = 57635,
    ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_PROPERTIES = 32776,
    ID_TOOLS_EMOTICONCREATOR = 32794,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_HELP_WEBSITE = 32796,
    ID_APP_ABOUT = 57664,
    ID_HELP_CONTENTS = 32784,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
};

/// The number of recent-file entries the File menu lists.
inline constexpr int kRecentFileCount = 8;

/// Resource ids of the two menus and the program's strings that are not commands.
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_GESTURETYPE = 129;
inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

} // namespace korvel
