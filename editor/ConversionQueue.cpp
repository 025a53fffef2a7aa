#include "editor/ConversionQueue.h"

#include <QProgressDialog>
#include <QWidget>

#include "editor/ConversionTask.h"
#include "editor/ImportSettings.h"
#include "gesture/GestureFileType.h"
#include "platform/FileName.h"

namespace korvel {

namespace {

// How often the progress dialog's bar follows the conversion, and how long a conversion runs
// before its dialog shows (most end before).
constexpr int kProgressIntervalMs = 50;
constexpr int kProgressShowAfterMs = 400;
constexpr int kProgressSteps = 1000;

} // namespace

ConversionQueue::ConversionQueue(QWidget* owner) : m_pOwner(owner) {
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &ConversionQueue::OnProgress);
}

ConversionQueue::~ConversionQueue() {
    Clear();
}

void ConversionQueue::Clear() {
    m_waiting.clear();
    m_progressTimer.stop();
    m_conversion.reset();
}

void ConversionQueue::Add(GesturePart part, const std::filesystem::path& path,
                          std::optional<ImportSettings> settings) {
    if (m_conversion) {
        m_waiting.push_back({part, path, std::move(settings)});
        return;
    }
    Start(part, path, settings ? *settings : ImportSettings::Load());
}

void ConversionQueue::Start(GesturePart part, const std::filesystem::path& path,
                            const ImportSettings& settings) {
    m_conversion = std::make_unique<ConversionTask>(part, path, settings);
    connect(m_conversion.get(), &ConversionTask::Finished, this, &ConversionQueue::OnFinished);
    m_pProgress = new QProgressDialog(tr("Converting %1...").arg(FileNameFromPath(path.filename())),
                                      tr("Cancel"), 0, kProgressSteps, m_pOwner);
    m_pProgress->setWindowTitle(GestureFileType::MessageTitle());
    m_pProgress->setWindowModality(Qt::WindowModal);
    m_pProgress->setMinimumDuration(kProgressShowAfterMs);
    m_pProgress->setAutoClose(false);
    m_pProgress->setAutoReset(false);
    m_pProgress->setValue(0);
    connect(m_pProgress, &QProgressDialog::canceled, m_conversion.get(), &ConversionTask::Cancel);
    m_progressTimer.start();
}

void ConversionQueue::OnProgress() {
    if (m_conversion && m_pProgress && m_pProgress->wasCanceled()) {
        m_conversion->Cancel();
    }
    if (m_conversion && m_pProgress && !m_conversion->IsCancelled()) {
        m_pProgress->setValue(static_cast<int>(m_conversion->Fraction() * (kProgressSteps - 1)));
    }
}

void ConversionQueue::OnFinished() {
    m_progressTimer.stop();
    if (m_pProgress && m_pProgress->wasCanceled()) {
        m_conversion->Cancel();
    }
    CloseProgress();
    const std::unique_ptr<ConversionTask> task = std::move(m_conversion);
    // A conversion cancelled, even one that ended before the cancel reached it, leaves the
    // document's part as it was.
    if (!task->IsCancelled()) {
        m_converted = task->TakeResult();
        emit Converted(task->part());
    }
    if (!m_waiting.empty()) {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        Add(next.part, next.path, std::move(next.settings));
    }
}

void ConversionQueue::CloseProgress() {
    QProgressDialog* progress = std::exchange(m_pProgress, nullptr);
    if (!progress) {
        return;
    }
    // reset() stops the timer that shows the dialog once the minimum duration has passed: hidden
    // only, it would show itself (at 0 %, and stay) in the loop of a message that follows, where
    // the deferred deletion does not run. Deleted later, as this may run inside its setValue().
    progress->reset();
    progress->hide();
    progress->deleteLater();
}

} // namespace korvel
