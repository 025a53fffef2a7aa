#pragma once

#include <filesystem>
#include <vector>

#include <QString>
#include <QTimer>

namespace korvel {

/// The recent-file list of the File menu: up to a fixed number of paths, newest first, kept in
/// the settings "Korvel" between runs.
class RecentFileList {
public:
    explicit RecentFileList(int size);
    /// Writes a change that is still waiting for the event loop.
    ~RecentFileList();
    RecentFileList(const RecentFileList&) = delete;
    RecentFileList& operator=(const RecentFileList&) = delete;

    const std::vector<std::filesystem::path>& Paths() const { return m_paths; }
    /// Puts @p path at the top (moving it when listed already) and saves the list, once the
    /// event loop runs: an open does not wait for the settings file.
    void Add(const std::filesystem::path& path);
    /// Takes @p path off the list (it could not be opened) and saves the list.
    void Remove(const std::filesystem::path& path);
    /// The text of entry @p index (0 based) in the menu: its number as mnemonic and the path,
    /// the home folder shortened to "~".
    QString MenuText(int index) const;

private:
    void SaveSoon();
    void Save() const;

    int m_nSize;
    std::vector<std::filesystem::path> m_paths;
    QTimer m_saveTimer; ///< single shot: the changes of one turn of the event loop, saved once
};

} // namespace korvel
