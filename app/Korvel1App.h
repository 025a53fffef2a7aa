#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <QObject>

#include "app/CommandLineInfo.h"
#include "resources/CmdTarget.h"

namespace korvel {

class CDocTemplate;
class CKorvel1Doc;
class CMainFrame;
class InstanceChannel;
class PackageReadAhead;
class RecentFileList;

/// The program: starts it in a fixed order (splash, settings, document type, main window, the
/// channel for files handed over by later starts, the command line, the pause that leaves the
/// splash up) and handles New, Open, About, the recent files and Exit.
class CKorvel1App : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CKorvel1App();
    ~CKorvel1App() override;

    /// Gives the program the channel a start settled on before the program was made (listening),
    /// or none: it then runs without one. Without this call InitInstance takes the channel itself.
    void UseChannel(std::unique_ptr<InstanceChannel> channel);
    /// Gives the program the packages of its command line, being read meanwhile; the opens of
    /// InitInstance take them from there.
    void UseReadAhead(std::unique_ptr<PackageReadAhead> readAhead);

    /// Starts the program; answers false when it must end at once (the main window could not be
    /// made, or the command line could not be carried out). @p waitForSplash holds the main
    /// window back up to 2000 ms or until a mouse button is pressed.
    bool InitInstance(const CommandLineInfo& info, bool waitForSplash = true);

    /// Opens the package at @p path (or brings its window forward); the menus' and the shell's
    /// way in. Nothing when it failed.
    CKorvel1Doc* OpenDocumentFile(const std::filesystem::path& path);

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CDocTemplate* DocTemplate() const { return m_pTemplate; }
    RecentFileList& RecentFiles() const { return *m_pRecentFiles; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    void OnAppAbout();
    void OnFileOpen();

private:
    void WaitForMouseOrTimeout(int ms);
    void AttachChannel();
    void OnFilesHandedOver(const std::vector<std::filesystem::path>& paths);
    void OpenHandedOver(const std::vector<std::filesystem::path>& paths);

    std::unique_ptr<PackageReadAhead> m_pReadAhead; // outlives the documents that read from it
    std::unique_ptr<RecentFileList> m_pRecentFiles;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    CDocTemplate* m_pTemplate = nullptr;
    InstanceChannel* m_pChannel = nullptr;
    bool m_bChannelSettled = false; // UseChannel was called
    bool m_bStarted = false;        // InitInstance has shown the main window
    std::vector<std::filesystem::path>
        m_handedOverEarly; // files handed over while the program was still starting
};

} // namespace korvel
