#include "app/Korvel1App.h"

#include <clocale>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <utility>

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include "app/AboutDialog.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "app/MyDialog.h"
#include "app/RecentFileList.h"
#include "app/SplashWindow.h"
#include "gesture/GestureFileType.h"
#include "gesture/PackageReadAhead.h"
#include "platform/FileName.h"
#include "platform/InstanceChannel.h"
#include "platform/ProgramSettings.h"
#include "platform/UserPrompts.h"
#include "resources/CommandIds.h"
#include "widgets/LazyIconStyle.h"
#include "widgets/ResourcePng.h"

namespace korvel {

namespace {

// Ends a wait at the first mouse-button press anywhere; lets the press through.
class MousePressWatcher : public QObject {
public:
    explicit MousePressWatcher(QEventLoop& loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::NonClientAreaMouseButtonPress) {
            m_loop.quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& m_loop;
};

// The program's icon in the given sizes, each read from its own image.
QIcon ProgramIcon(std::initializer_list<int> sizes) {
    QIcon icon;
    for (const int size : sizes) {
        icon.addPixmap(
            QPixmap::fromImage(ReadResourcePng(QStringLiteral(":/images/korvel-%1.png").arg(size))));
    }
    return icon;
}

} // namespace

CKorvel1App::CKorvel1App() = default;

CKorvel1App::~CKorvel1App() {
    // The windows go before the settings they use.
    m_pMainFrame.reset();
}

bool CKorvel1App::InitInstance(const CommandLineInfo& info, bool waitForSplash) {
    CSplashWindow::Enable(info.showSplash);
    std::setlocale(LC_ALL, "");
    SetProgramNames();
    QApplication::setDesktopFileName(QStringLiteral("org.zandro.Korvel"));
    LazyIconStyle::Install();
    // The windows start with the icon's two small sizes, which a maximized gesture window's
    // button in the menu bar shows (without them it would read Qt's own icon, and load every
    // image plugin on the way). The six sizes are read, and handed to the window system, once the
    // event loop runs: right after the main window has been shown instead of before it.
    QApplication::setWindowIcon(ProgramIcon({16, 32}));
    QTimer::singleShot(0, qApp, [] { QApplication::setWindowIcon(ProgramIcon({16, 32, 48, 64, 128, 256})); });
    m_pRecentFiles = std::make_unique<RecentFileList>(kRecentFileCount);

    m_pMainFrame = std::make_unique<CMainFrame>(*this, *m_pRecentFiles);
    if (!m_pMainFrame->LoadFrame()) {
        return false;
    }
    m_pTemplate = new CDocTemplate(m_pMainFrame->MdiArea(), m_pMainFrame.get());
    m_pTemplate->SetRecentFileSink([this](const std::filesystem::path& path) { m_pRecentFiles->Add(path); });
    if (m_pReadAhead) {
        m_pTemplate->SetPackageReader(
            [ahead = m_pReadAhead.get()](const std::filesystem::path& file, const PackageLimits& limits) {
                return ahead->Read(file, limits);
            });
    }
    m_pMainFrame->SetOpenFile([this](const std::filesystem::path& path) { OpenDocumentFile(path); });

    // Later starts with files hand them to this program, through a channel private to the user.
    if (!m_bChannelSettled) {
        auto channel = std::make_unique<InstanceChannel>();
        if (channel->Listen()) {
            m_pChannel = channel.release();
            m_pChannel->setParent(this);
            AttachChannel();
        }
    }

    if (info.files.empty()) {
        m_pTemplate->OpenDocumentFile({});
    } else {
        int opened = 0;
        for (const std::filesystem::path& file : info.notPackages) {
            std::cerr << "zandro-korvel: " << file.native()
                      << ": not a gesture package (the name must end in .zrb)\n";
        }
        for (const std::filesystem::path& file : info.packages) {
            if (m_pTemplate->OpenDocumentFile(file)) {
                ++opened;
            }
        }
        // Files handed over meanwhile (while a message box was up) keep the program going: their
        // starts have ended, counting on it.
        if (opened == 0 && m_handedOverEarly.empty()) {
            if (m_pChannel) {
                m_pChannel->Close(); // before anything else is confirmed
            }
            return false;
        }
    }
    if (waitForSplash) {
        WaitForMouseOrTimeout(CSplashWindow::kShowMs);
    }
    m_pMainFrame->show();
    m_pMainFrame->raise();
    m_bStarted = true;
    if (!m_handedOverEarly.empty()) {
        OpenHandedOver(std::exchange(m_handedOverEarly, {}));
    }
    return true;
}

void CKorvel1App::UseChannel(std::unique_ptr<InstanceChannel> channel) {
    m_bChannelSettled = true;
    m_pChannel = channel.release();
    if (m_pChannel) {
        m_pChannel->setParent(this);
        AttachChannel(); // files may come in from now on
    }
}

void CKorvel1App::UseReadAhead(std::unique_ptr<PackageReadAhead> readAhead) {
    m_pReadAhead = std::move(readAhead);
}

void CKorvel1App::AttachChannel() {
    connect(m_pChannel, &InstanceChannel::FilesReceived, this, &CKorvel1App::OnFilesHandedOver);
    // Once the program is ending, the next start becomes the program instead of handing its
    // files to this one.
    connect(qApp, &QCoreApplication::aboutToQuit, m_pChannel, &InstanceChannel::Close);
}

void CKorvel1App::WaitForMouseOrTimeout(int ms) {
    // Only while a splash is up is there anything to look at; without one, no need to wait.
    if (!CSplashWindow::Instance()) {
        return;
    }
    QEventLoop loop;
    MousePressWatcher watcher(loop);
    qApp->installEventFilter(&watcher);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    qApp->removeEventFilter(&watcher);
}

CKorvel1Doc* CKorvel1App::OpenDocumentFile(const std::filesystem::path& path) {
    CKorvel1Doc* document = m_pTemplate->OpenDocumentFile(path);
    std::error_code error;
    if (!document && !path.empty() && !std::filesystem::exists(path, error)) {
        m_pRecentFiles->Remove(AbsoluteFileName(path));
    }
    return document;
}

void CKorvel1App::OnFilesHandedOver(const std::vector<std::filesystem::path>& paths) {
    // Until the program is up (its own files opened, the splash's pause over) they wait, in the
    // order they came.
    if (!m_bStarted) {
        m_handedOverEarly.insert(m_handedOverEarly.end(), paths.begin(), paths.end());
        return;
    }
    OpenHandedOver(paths);
}

void CKorvel1App::OpenHandedOver(const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& path : paths) {
        OpenDocumentFile(path);
    }
    m_pMainFrame->show();
    if (m_pMainFrame->isMinimized()) {
        m_pMainFrame->showNormal();
    }
    m_pMainFrame->raise();
    m_pMainFrame->activateWindow();
}

void CKorvel1App::OnAppAbout() {
    CAboutDialog about(m_pMainFrame.get());
    about.exec();
}

void CKorvel1App::OnFileOpen() {
    CMyDialog dialog(m_pMainFrame.get(), GestureFileType::Filter(), GestureFileType::Suffix());
    if (UserPrompts::Current().RunDialog(dialog) == QDialog::Accepted && !dialog.GetPathName().empty()) {
        OpenDocumentFile(dialog.GetPathName());
    }
}

bool CKorvel1App::OnCommand(int id) {
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFileCount) {
        const auto& paths = m_pRecentFiles->Paths();
        if (const auto at = std::size_t(id - ID_FILE_MRU_FILE1); at < paths.size()) {
            OpenDocumentFile(std::filesystem::path(paths[at])); // a copy: the open changes the list
        }
        return true;
    }
    switch (id) {
    case ID_FILE_NEW:
        m_pTemplate->OpenDocumentFile({});
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case ID_APP_EXIT:
        m_pMainFrame->close();
        return true;
    default:
        return false;
    }
}

bool CKorvel1App::OnUpdateCommand(CCmdUI& ui) {
    if (ui.id >= ID_FILE_MRU_FILE1 && ui.id < ID_FILE_MRU_FILE1 + kRecentFileCount) {
        ui.enabled = std::size_t(ui.id - ID_FILE_MRU_FILE1) < m_pRecentFiles->Paths().size();
        return true;
    }
    switch (ui.id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_APP_ABOUT:
    case ID_APP_EXIT:
        return true;
    default:
        return false;
    }
}

} // namespace korvel
