#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "resources/CmdTarget.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QToolBar;

namespace korvel {

class CChildFrame;
class CKorvel1View;
class CommandRouter;
class RecentFileList;
struct KeyboardLockState;

/// The program's main window: the two menu bars (one while no gesture window is active, one
/// while one is), the toolbar docked on the left, the status bar with its prompts and the CAP,
/// NUM and SCRL indicators, and the area holding the gesture windows. Offers every command to
/// the current view, its document, its frame, itself and the application, in that order.
class CMainFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    /// @p application is the last target of every command; @p recentFiles feeds the File menus.
    CMainFrame(CCmdTarget& application, RecentFileList& recentFiles);
    ~CMainFrame() override;

    /// Builds the bars and menus; answers false when they cannot be made.
    bool LoadFrame();

    QMdiArea* MdiArea() const { return m_pArea; }
    CommandRouter& Router() const { return *m_pRouter; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    /// Menu 128 (no gesture window active) and menu 129 (one active).
    const std::vector<QMenu*>& MainMenus() const { return m_mainMenus; }
    const std::vector<QMenu*>& GestureMenus() const { return m_gestureMenus; }

    /// The gesture window commands go to: the current one, which stays set while a dialog is up.
    CChildFrame* CurrentFrame() const;
    CKorvel1View* CurrentView() const;

    /// Opens dropped files through this.
    void SetOpenFile(std::function<void(const std::filesystem::path&)> open) { m_openFile = std::move(open); }
    /// Asks every gesture's close prompt in turn; answers whether all may close.
    bool SaveAllModified();
    /// Shows the caption "Zandro Korvel - " and the active gesture's title, marked "*" while
    /// that gesture has unsaved changes.
    void UpdateCaption();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<QMenu*> BuildMenus(int menuId);
    void BuildToolBar();
    void BuildStatusBar();
    void SizeForToolBar();
    void RebuildRecentFiles(QMenu* fileMenu);
    void RebuildWindowList(QMenu* windowMenu);
    void OnSubWindowActivated(QMdiSubWindow* window);
    void ShowMenus(const std::vector<QMenu*>& menus);
    void UpdateIndicators();
    void ShowIndicators(const KeyboardLockState& state);

    CCmdTarget& m_application;
    RecentFileList& m_recentFiles;
    QMdiArea* m_pArea = nullptr;
    CommandRouter* m_pRouter = nullptr;
    std::vector<QMenu*> m_mainMenus;
    std::vector<QMenu*> m_gestureMenus;
    const std::vector<QMenu*>* m_pShownMenus = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pIndicators[3] = {};
    QPointer<QMdiSubWindow> m_pActive;
    std::vector<QAction*> m_windowListActions;
    std::function<void(const std::filesystem::path&)> m_openFile;
};

} // namespace korvel
