#pragma once

#include <chrono>
#include <future>

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace korvel::test {

/// Runs a nested event loop, as a message box does, until @p work is done, and gives its result.
template <typename T> T ServeInNestedLoop(std::future<T> work) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (work.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            loop.quit();
        }
    });
    poll.start(5);
    loop.exec();
    return work.get();
}

} // namespace korvel::test
