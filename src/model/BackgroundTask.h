#pragma once

#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/qtconcurrenttask.h>

#include <type_traits>
#include <utility>

/// How urgent a piece of background work is.
enum class TaskPriority {
    userInitiated, ///< the user waits for it (a Refresh, an app scan)
    utility,       ///< nobody waits: the watch scan, single signature checks
};

namespace BackgroundTask {

/// The pool's queue order: higher runs first.
[[nodiscard]] constexpr int queuePriority(TaskPriority priority)
{
    return priority == TaskPriority::userInitiated ? 1 : 0;
}

/// The worker thread's priority while the work runs. Where the scheduler has no priorities for
/// ordinary threads (Linux without real-time scheduling) this changes nothing.
[[nodiscard]] constexpr QThread::Priority threadPriority(TaskPriority priority)
{
    return priority == TaskPriority::userInitiated ? QThread::NormalPriority : QThread::LowPriority;
}

/// Runs `work` on `pool`, queued and scheduled by `priority`; the worker's priority is restored
/// afterwards, since pool threads are shared.
template<typename Work>
[[nodiscard]] QFuture<std::invoke_result_t<Work>> run(QThreadPool &pool, TaskPriority priority, Work work)
{
    return QtConcurrent::task([priority, work = std::move(work)]() mutable {
               QThread *thread = QThread::currentThread();
               // A thread cannot be set back to "inherit"; that reads as normal.
               const QThread::Priority current = thread->priority();
               const QThread::Priority previous =
                   current == QThread::InheritPriority ? QThread::NormalPriority : current;
               thread->setPriority(threadPriority(priority));
               struct Restore
               {
                   QThread *thread;
                   QThread::Priority previous;
                   ~Restore() { thread->setPriority(previous); }
               } restore{thread, previous};
               return work();
           })
        .onThreadPool(pool)
        .withPriority(queuePriority(priority))
        .spawn();
}

} // namespace BackgroundTask
