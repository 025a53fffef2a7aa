#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <QObject>

#include "editor/ImportSettings.h"
#include "editor/PartConverter.h"
#include "gesture/GesturePart.h"

namespace korvel {

/// One picked file converted on a thread of its own, so the window stays responsive meanwhile.
/// The thread touches nothing of the windows: it runs PartConverter::Convert and, when done,
/// Finished is emitted on the window thread. Cancel asks the conversion to stop at its next
/// progress report; destroying the task cancels it and waits for the thread.
class ConversionTask : public QObject {
    Q_OBJECT
public:
    ConversionTask(GesturePart part, std::filesystem::path path, const ImportSettings& settings,
                   QObject* parent = nullptr);
    ~ConversionTask() override;
    ConversionTask(const ConversionTask&) = delete;
    ConversionTask& operator=(const ConversionTask&) = delete;

    GesturePart part() const { return m_part; }
    const std::filesystem::path& path() const { return m_path; }
    /// How far the conversion is, 0 to 1.
    double Fraction() const { return m_fraction.load(); }
    void Cancel() { m_bCancelled.store(true); }
    bool IsCancelled() const { return m_bCancelled.load(); }
    /// The finished conversion (after Finished); taken once.
    PartConversion TakeResult();

signals:
    void Finished();

private:
    GesturePart m_part;
    std::filesystem::path m_path;
    std::atomic<double> m_fraction{0};
    std::atomic<bool> m_bCancelled{false};
    std::mutex m_resultLock;
    PartConversion m_result;
    std::thread m_thread; ///< last: started once everything it uses is made
};

} // namespace korvel
