#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <QObject>
#include <QString>
#include <QTimer>

#include "editor/ImportSettings.h"
#include "editor/PartConverter.h"
#include "gesture/GesturePart.h"

class QProgressDialog;
class QWidget;

namespace korvel {

class ConversionTask;

/// The picked files that are converted before they become their part, one after another, each
/// off the window thread (ConversionTask) behind a progress dialog on @p owner whose Cancel
/// keeps the document's previous part. The dialog shows only for a conversion that runs a while.
/// Converted is emitted for each conversion that ended without being cancelled; the receiver
/// takes its result with TakeConverted. A file added while one is converted waits its turn.
class ConversionQueue : public QObject {
    Q_OBJECT
public:
    explicit ConversionQueue(QWidget* owner);
    ~ConversionQueue() override;
    ConversionQueue(const ConversionQueue&) = delete;
    ConversionQueue& operator=(const ConversionQueue&) = delete;

    /// Converts @p path for @p part now, or after the conversions before it, with the program's
    /// import settings or, when given, @p settings (the clip editor's).
    void Add(GesturePart part, const std::filesystem::path& path,
             std::optional<ImportSettings> settings = std::nullopt);
    /// Drops the files waiting and cancels the conversion under way, waiting for its thread.
    void Clear();
    bool IsConverting() const { return m_conversion != nullptr; }
    /// The dialog of the conversion under way; null when none is, or before it is made.
    QProgressDialog* Progress() const { return m_pProgress; }
    /// The conversion Converted announced; taken once.
    PartConversion TakeConverted() { return std::exchange(m_converted, {}); }

signals:
    void Converted(korvel::GesturePart part);

private:
    void Start(GesturePart part, const std::filesystem::path& path, const ImportSettings& settings);
    void OnProgress();
    void OnFinished();
    /// Closes the conversion's dialog for good, before anything else is shown.
    void CloseProgress();

    QWidget* m_pOwner;
    std::unique_ptr<ConversionTask> m_conversion; ///< the conversion under way
    struct Waiting {
        GesturePart part;
        std::filesystem::path path;
        std::optional<ImportSettings> settings;
    };
    std::deque<Waiting> m_waiting;
    QProgressDialog* m_pProgress = nullptr; ///< the conversion's dialog (a child of the owner)
    QTimer m_progressTimer;                 ///< moves the dialog's bar while a conversion runs
    PartConversion m_converted;
};

} // namespace korvel
