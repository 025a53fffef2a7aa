#include "editor/ConversionTask.h"

#include <QMetaObject>

#include "editor/GestureAssembler.h"

namespace korvel {

ConversionTask::ConversionTask(GesturePart part, std::filesystem::path path, const ImportSettings& settings,
                               QObject* parent)
    : QObject(parent), m_part(part), m_path(std::move(path)) {
    m_thread = std::thread([this, settings] {
        PartConversion result = PartConverter::Convert(m_part, m_path, settings, [this](double fraction) {
            m_fraction.store(fraction);
            return !m_bCancelled.load();
        });
        {
            const std::lock_guard lock(m_resultLock);
            m_result = std::move(result);
        }
        // Queued to the window thread; dropped if the task is gone by then (its destructor
        // waits for this thread, so the call is made before the task can go).
        QMetaObject::invokeMethod(
            this, [this] { emit Finished(); }, Qt::QueuedConnection);
    });
}

ConversionTask::~ConversionTask() {
    Cancel();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

PartConversion ConversionTask::TakeResult() {
    const std::lock_guard lock(m_resultLock);
    return std::move(m_result);
}

} // namespace korvel
