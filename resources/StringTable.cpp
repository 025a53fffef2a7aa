/*
 * Maps numeric ids to the program's fixed English texts and hands them out translated. A string is
 * looked up and translated whole, and only the translated result is split at its first newline
 * into a status-bar prompt and a tooltip. A translation therefore has to keep the newline, or the
 * tooltip comes back empty and the prompt swallows both parts. The split functions go through the
 * same load step, so an unknown id yields empty text from each of them.
 */
#include "resources/StringTable.h"

#include <QCoreApplication>
#include <QHash>

namespace korvel {

namespace {

// The table is built on the first call and is constant afterwards, so the returned reference stays
// valid until the program's statics are destroyed. It holds the untranslated English, which serves
// as the key for finding translations.
const QHash<int, QString>& Table() {
    static const QHash<int, QString> table = [] {
        // Keys are the numbers of CommandId and the other id constants, so a number changed there
        // must change here too. If a key were listed twice, the later entry would win without a
        // warning.
        QHash<int, QString> t = {
            {128, QStringLiteral("Zandro Korvel")},
            {129, QStringLiteral(
                      "\nGest\nGesture\nZandro Gestures (*.zrb)\n.zrb\nKorvel.Gesture\nZandro Gesture")},
            {1005, QStringLiteral("Selects an animation file.\nSelects an animation file.")},
            {32771, QStringLiteral("Save the Animation from the current gesture.\nSave Animation")},
            {32772, QStringLiteral("Save the Sound file from the current gesture.\nSave Sound File")},
            {32773, QStringLiteral("Save the Button from the current gesture.\nSave Button")},
            {32774, QStringLiteral("Delete the current gesture.")},
            {32775, QStringLiteral("Delete the current gesture.\nDelete Gesture")},
            {32776, QStringLiteral("View Gesture Properties for selected gesture.\nGesture Properties")},
            {32784, QStringLiteral("Opens help on the Korvel.\nKorvel Help")},
            {32794, QStringLiteral("Load the Emoticon Creator.\nEmoticon Creator")},
            {32796,
             QStringLiteral("Launch the Zandro Chat website in your default browser.\nZandro Chat Website")},
            {57344, QStringLiteral("Zandro Korvel")},
            {57345, QStringLiteral("Zandro Korvel Ready")},
            {57600, QStringLiteral("Create a new gesture\nNew Gesture")},
            {57601, QStringLiteral("Open an existing gesture\nOpen Gesture")},
            {57602, QStringLiteral("Close the active gesture\nClose")},
            {57603, QStringLiteral("Save the active gesture\nSave Gesture")},
            {57604, QStringLiteral("Save the active gesture with a new name\nSave As")},
            {57634, QStringLiteral("Copies the selection to the clipboard.\nCopy")},
            {57635, QStringLiteral("Cuts the selection and moves it to the clipboard.\nCut")},
            {57637, QStringLiteral("Pastes the contents from the clipboard.\nPaste")},
            {57643, QStringLiteral("Undo your last action.")},
            {57650, QStringLiteral("Arrange windows so they overlap\nCascade Windows")},
            {57651, QStringLiteral("Arrange windows as non-overlapping tiles\nTile Windows")},
            {57664, QStringLiteral("Display program information, version number and copyright\nAbout")},
            {57665, QStringLiteral("Quit the application; prompts to save documents\nExit")},
            {57680, QStringLiteral("Switch to the next window pane\nNext Pane")},
            {57681, QStringLiteral("Switch back to the previous window pane\nPrevious Pane")},
            {59136, QStringLiteral("EXT")},
            {59137, QStringLiteral("CAP")},
            {59138, QStringLiteral("NUM")},
            {59139, QStringLiteral("SCRL")},
            {59140, QStringLiteral("OVR")},
            {59141, QStringLiteral("REC")},
            {59392, QStringLiteral("Show or hide the toolbar\nToggle ToolBar")},
            {59393, QStringLiteral("Show or hide the status bar\nToggle StatusBar")},
            // Prompts of the gesture windows' system menus.
            {kPromptWindowSize, QStringLiteral("Change the window size")},
            {kPromptWindowMove, QStringLiteral("Change the window position")},
            {kPromptMinimize, QStringLiteral("Reduce the window to an icon")},
            {kPromptMaximize, QStringLiteral("Enlarge the window to full size")},
            {kPromptNextWindow, QStringLiteral("Switch to the next document window")},
            {kPromptPreviousWindow, QStringLiteral("Switch to the previous document window")},
            {kPromptCloseWindow, QStringLiteral("Close the active window and ask to save its gesture")},
            {kPromptRestore, QStringLiteral("Restore the window to its normal size")},
            {kPromptTaskList, QStringLiteral("Activate the task list")},
            {kPromptActivateWindow, QStringLiteral("Activate this window")},
        };
        // The sixteen recent-file ids share one prompt and have no tooltip. The range is wider
        // than kRecentFileCount, so the eight entries in use, 57616 to 57623, are covered.
        for (int id = 57616; id <= 57631; ++id) {
            t.insert(id, QStringLiteral("Open this document"));
        }
        return t;
    }();
    return table;
}

} // namespace

// An id without an entry gives an empty string, which is returned without asking for a
// translation. Otherwise the whole English text, newline included, is the source key, and it comes
// back unchanged when no installed translator knows it. Translating on each call means a newly
// installed translator takes effect at the next load.
QString StringTable::Load(int id) {
    const QString text = Table().value(id);
    return text.isEmpty() ? text : QCoreApplication::translate("StringTable", text.toUtf8().constData());
}

// A string without a newline is returned whole: 57643 gives "Undo your last action.". A string
// that starts with a newline, such as 129, gives an empty prompt.
QString StringTable::Prompt(int id) {
    return Load(id).section(QLatin1Char('\n'), 0, 0);
}

// Everything after the first newline is returned. For 57600 the newline is at index 20, so the
// text from index 21 on, "New Gesture", is the tooltip.
QString StringTable::Tooltip(int id) {
    const QString text = Load(id);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    return newline < 0 ? QString() : text.mid(newline + 1);
}

} // namespace korvel
