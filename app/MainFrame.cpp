#include "app/MainFrame.h"

#include <algorithm>
#include <string_view>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "app/ChildFrame.h"
#include "app/CommandRouter.h"
#include "app/RecentFileList.h"
#include "app/SplashWindow.h"
#include "editor/Korvel1View.h"
#include "gesture/Korvel1Doc.h"
#include "menus/FlatMenu.h"
#include "platform/FileName.h"
#include "platform/KeyboardLocks.h"
#include "platform/ProgramSettings.h"
#include "resources/CommandIds.h"
#include "resources/CommandTables.h"
#include "resources/StringTable.h"
#include "widgets/ResourcePng.h"
#include "widgets/StatusNotice.h"

namespace korvel {

namespace {

constexpr const char* kDynamicEntry = "korvelDynamicEntry";
// The toolbar's own margins beyond its buttons, and room for the title bar and the window's
// frame, which the screen's available height must also hold.
constexpr int kToolBarSlack = 8;
constexpr int kWindowFrameAllowance = 40;
// What the status bar puts around each pane, and its size grip.
constexpr int kStatusBarSlack = 12;
const QString kDefaultWebSite = QStringLiteral("https://www.zandrochat.com/");

QString WebSiteAddress() {
    const QSettings settings = ProgramSettings();
    return settings.value(QStringLiteral("WebSite"), kDefaultWebSite).toString();
}

} // namespace

CMainFrame::CMainFrame(CCmdTarget& application, RecentFileList& recentFiles)
    : m_application(application), m_recentFiles(recentFiles) {
    setWindowTitle(StringTable::Load(IDR_MAINFRAME));
    setAcceptDrops(true);
}

CMainFrame::~CMainFrame() {
    // The gesture windows go with the area after this object's own part is gone: nothing they
    // signal on their way out may reach it.
    if (m_pArea) {
        m_pArea->disconnect(this);
    }
}

bool CMainFrame::LoadFrame() {
    m_pArea = new QMdiArea(this);
    m_pArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_pArea);
    connect(m_pArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    m_pRouter = new CommandRouter(this, [this] {
        std::vector<CCmdTarget*> chain;
        if (CChildFrame* frame = CurrentFrame()) {
            chain.push_back(frame->View());
            chain.push_back(frame->Document());
            chain.push_back(frame);
        }
        chain.push_back(this);
        chain.push_back(&m_application);
        return chain;
    });

    menuBar()->setNativeMenuBar(false);
    m_mainMenus = BuildMenus(IDR_MAINFRAME);
    m_gestureMenus = BuildMenus(IDR_GESTURETYPE);
    ShowMenus(m_mainMenus);
    BuildToolBar();
    BuildStatusBar();
    m_pRouter->InstallAccelerators();
    if (!m_pToolBar || !statusBar()) {
        return false;
    }
    SizeForToolBar();
    CSplashWindow::Show(this);
    return true;
}

std::vector<QMenu*> CMainFrame::BuildMenus(int menuId) {
    std::vector<QMenu*> menus;
    const auto& table =
        menuId == IDR_MAINFRAME ? CommandTables::MainFrameMenu() : CommandTables::GestureMenu();
    for (const MenuSpec& entry : table) {
        const std::string_view title = entry.title;
        auto* menu = new QMenu(tr(entry.title), this);
        for (const MenuItemSpec& item : entry.items) {
            if (item.id == 0) {
                menu->addSeparator();
            } else {
                menu->addAction(m_pRouter->Action(item.id, tr(item.text)));
            }
        }
        if (title == "&File") {
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { RebuildRecentFiles(menu); });
        } else if (title == "&Window") {
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { RebuildWindowList(menu); });
        }
        m_pRouter->WatchMenu(menu);
        // After the enabling rules: the items are taken over as they will show.
        InstallFlatMenu(menu, this);
        menus.push_back(menu);
    }
    return menus;
}

void CMainFrame::BuildToolBar() {
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("toolbar"));
    m_pToolBar->setWindowTitle(tr("Toolbar"));
    m_pToolBar->setMovable(true);
    m_pToolBar->setFloatable(true);
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    constexpr int size = CommandTables::kToolbarImageSize;
    m_pToolBar->setIconSize(QSize(size, size));
    const QImage strip = ReadResourcePng(QStringLiteral(":/images/toolbar.png"));
    std::vector<QAction*> buttons;
    for (const ToolbarButtonSpec& button : CommandTables::Toolbar()) {
        if (button.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = m_pRouter->Action(button.id);
        if (!strip.isNull() && action->icon().isNull()) {
            action->setIcon(QIcon(QPixmap::fromImage(strip.copy(button.image * size, 0, size, size))));
        }
        m_pToolBar->addAction(action);
        buttons.push_back(action);
    }
    addToolBar(Qt::LeftToolBarArea, m_pToolBar);
    m_pRouter->UpdateWhenIdle(buttons);
}

void CMainFrame::SizeForToolBar() {
    // A new window opens at two thirds of the screen, as Qt places it; on a high-density screen
    // that is too short for the toolbar down the side, which would hide buttons behind its
    // overflow arrow. The window is made tall enough for the whole toolbar where the screen has
    // the room.
    const QScreen* screen = this->screen();
    if (!screen) {
        return;
    }
    const QRect available = screen->availableGeometry();
    QSize size(available.width() * 2 / 3, available.height() * 2 / 3);
    // Wide enough for the status bar's texts too.
    int statusTexts = kStatusBarSlack;
    for (const QWidget* pane : statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        statusTexts += pane->sizeHint().width() + kStatusBarSlack;
    }
    size.setWidth(std::min(std::max(size.width(), statusTexts), available.width()));
    const int toolBar = menuBar()->sizeHint().height() + m_pToolBar->sizeHint().height() +
                        statusBar()->sizeHint().height() + kToolBarSlack;
    size.setHeight(std::min(std::max(size.height(), toolBar), available.height() - kWindowFrameAllowance));
    resize(size);
}

void CMainFrame::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    // The idle text stands in the message pane whenever no prompt is shown over it, and no
    // notice (what a conversion changed) is posted in its place.
    auto* idle = new QLabel(StringTable::Load(AFX_IDS_IDLEMESSAGE), bar);
    bar->addWidget(idle, 1);
    bar->addWidget(new StatusNotice(idle, bar), 1);
    const int ids[] = {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    for (int i = 0; i < 3; ++i) {
        m_pIndicators[i] = new QLabel(StringTable::Load(ids[i]), bar);
        m_pIndicators[i]->setAlignment(Qt::AlignCenter);
        m_pIndicators[i]->setMinimumWidth(m_pIndicators[i]->sizeHint().width() + 8);
        m_pIndicators[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(m_pIndicators[i]);
    }
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateIndicators);
    timer->start(250);
    // Reading the keyboard's locks takes eight round trips to the X server: the first reading is
    // made once the event loop runs, not while the window waits to be shown. Until then the
    // indicators stand as off.
    ShowIndicators({});
    QTimer::singleShot(0, this, &CMainFrame::UpdateIndicators);
}

void CMainFrame::UpdateIndicators() {
    ShowIndicators(QueryKeyboardLocks());
}

void CMainFrame::ShowIndicators(const KeyboardLockState& state) {
    const bool on[] = {state.capsLock, state.numLock, state.scrollLock};
    for (int i = 0; i < 3; ++i) {
        // An indicator that is off keeps its place but shows no text.
        m_pIndicators[i]->setEnabled(on[i]);
        const int ids[] = {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        m_pIndicators[i]->setText(on[i] ? StringTable::Load(ids[i]) : QString());
    }
}

void CMainFrame::RebuildRecentFiles(QMenu* fileMenu) {
    QAction* placeholder = m_pRouter->Action(ID_FILE_MRU_FILE1);
    for (QAction* action : fileMenu->actions()) {
        if (action->property(kDynamicEntry).toBool()) {
            fileMenu->removeAction(action);
        }
    }
    const std::vector<std::filesystem::path>& paths = m_recentFiles.Paths();
    if (paths.empty()) {
        placeholder->setText(tr("Recent File"));
        placeholder->setVisible(true);
        return;
    }
    // The first entry uses the placeholder's own action; the others follow it.
    placeholder->setText(m_recentFiles.MenuText(0));
    placeholder->setVisible(true);
    const QList<QAction*> actions = fileMenu->actions();
    const qsizetype at = actions.indexOf(placeholder);
    QAction* before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
    for (int i = 1; i < static_cast<int>(paths.size()) && i < kRecentFileCount; ++i) {
        QAction* entry = m_pRouter->Action(ID_FILE_MRU_FILE1 + i, m_recentFiles.MenuText(i));
        entry->setProperty(kDynamicEntry, true);
        fileMenu->insertAction(before, entry);
    }
}

void CMainFrame::RebuildWindowList(QMenu* windowMenu) {
    for (QAction* action : m_windowListActions) {
        windowMenu->removeAction(action);
        action->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = m_pArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) {
        return;
    }
    m_windowListActions.push_back(windowMenu->addSeparator());
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        // The gesture's title, without the modified mark's place in the caption.
        const auto* frame = qobject_cast<CChildFrame*>(window);
        QString title = frame && frame->Document() ? frame->Document()->GetTitle() : window->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = windowMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(title));
        entry->setCheckable(true);
        entry->setChecked(window == m_pArea->currentSubWindow());
        entry->setStatusTip(StringTable::Prompt(kPromptActivateWindow));
        connect(entry, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(window)] {
            if (target) {
                m_pArea->setActiveSubWindow(target);
            }
        });
        m_windowListActions.push_back(entry);
    }
}

CChildFrame* CMainFrame::CurrentFrame() const {
    return m_pArea ? qobject_cast<CChildFrame*>(m_pArea->currentSubWindow()) : nullptr;
}

CKorvel1View* CMainFrame::CurrentView() const {
    CChildFrame* frame = CurrentFrame();
    return frame ? frame->View() : nullptr;
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
    // Null while the whole program is inactive: the current window stays where commands go.
    if (!window && !m_pArea->subWindowList().isEmpty()) {
        return;
    }
    auto* previous = qobject_cast<CChildFrame*>(m_pActive.data());
    auto* next = qobject_cast<CChildFrame*>(window);
    if (previous != next) {
        // Activation changes stop the animation and sound of the window losing it.
        if (previous && previous->View()) {
            previous->View()->OnActivateView(false, next ? next->View() : nullptr, previous->View());
        }
        if (next && next->View()) {
            next->View()->OnActivateView(true, next->View(), next->View());
        }
    }
    m_pActive = window;
    if (window) {
        // A gesture saved under a new name renames its window, and so the main window's caption.
        connect(window, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateCaption, Qt::UniqueConnection);
        if (const auto* frame = qobject_cast<CChildFrame*>(window); frame && frame->Document()) {
            connect(frame->Document(), &CKorvel1Doc::ModifiedChanged, this, &CMainFrame::UpdateCaption,
                    Qt::UniqueConnection);
        }
    }
    ShowMenus(window ? m_gestureMenus : m_mainMenus);
    UpdateCaption();
}

void CMainFrame::ShowMenus(const std::vector<QMenu*>& menus) {
    if (m_pShownMenus == &menus) {
        return;
    }
    // One menu bar; its menus change with whether a gesture window is active.
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* menu : menus) {
        bar->addMenu(menu);
    }
    m_pShownMenus = &menus;
}

void CMainFrame::UpdateCaption() {
    const QString title = StringTable::Load(IDR_MAINFRAME);
    CChildFrame* frame = CurrentFrame();
    const CKorvel1Doc* document = frame ? frame->Document() : nullptr;
    // The active gesture's unsaved changes are marked here too, as in its own caption.
    setWindowTitle(document ? title + QStringLiteral(" - ") + CChildFrame::MarkedTitle(document->GetTitle())
                            : title);
    setWindowModified(document && document->IsModified());
}

bool CMainFrame::SaveAllModified() {
    const QList<QMdiSubWindow*> windows = m_pArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* window : windows) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        if (frame && frame->Document() && !frame->Document()->SaveModified()) {
            return false;
        }
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!SaveAllModified()) {
        event->ignore();
        return;
    }
    // Every gesture has been asked about already: close the windows without asking again.
    for (QMdiSubWindow* window : m_pArea->subWindowList()) {
        if (auto* frame = qobject_cast<CChildFrame*>(window); frame && frame->Document()) {
            frame->Document()->SetModifiedFlag(false);
        }
    }
    m_pArea->closeAllSubWindows();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // Opened after the drop has finished, so that a message box does not run inside the drag.
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            paths.push_back(PathFromUrl(url));
        }
    }
    QTimer::singleShot(0, this, [this, paths] {
        for (const std::filesystem::path& path : paths) {
            if (m_openFile) {
                m_openFile(path);
            }
        }
    });
}

void CMainFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        // Coming back from a dialog or another program stops the current gesture's playback.
        if (CKorvel1View* view = CurrentView()) {
            view->OnActivateView(isActiveWindow(), view, view);
        }
    }
    QMainWindow::changeEvent(event);
}

bool CMainFrame::OnCommand(int id) {
    switch (id) {
    case ID_VIEW_TOOLBAR:
        m_pToolBar->setVisible(!m_pToolBar->isVisible());
        return true;
    case ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(!statusBar()->isVisible());
        return true;
    case ID_WINDOW_CASCADE:
        m_pArea->cascadeSubWindows();
        return true;
    case ID_WINDOW_TILE_HORZ:
        m_pArea->tileSubWindows();
        return true;
    case ID_HELP_WEBSITE:
        // Without a browser nothing happens, and nothing is reported.
        QDesktopServices::openUrl(QUrl(WebSiteAddress()));
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.id) {
    case ID_VIEW_TOOLBAR:
        ui.checkable = true;
        ui.checked = m_pToolBar->isVisible();
        return true;
    case ID_VIEW_STATUS_BAR:
        ui.checkable = true;
        ui.checked = statusBar()->isVisible();
        return true;
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_HELP_WEBSITE:
        return true;
    default:
        return false;
    }
}

} // namespace korvel
