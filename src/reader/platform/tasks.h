#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <type_traits>
#include <utility>

// Background work and its hand-back to the GUI thread. A result for a receiver that is gone by
// the time it arrives (a closed tab, a freed view) is dropped, never delivered.
namespace tasks {

// Runs fn on the GUI thread if receiver still exists then. Callable from any thread: the check
// happens on the GUI thread, where receivers are destroyed, so it cannot race with the destruction.
inline void postTo(const QPointer<QObject>& receiver, std::function<void()> fn) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, fn = std::move(fn)] {
            if (receiver)
                fn();
        },
        Qt::QueuedConnection);
}

// Runs fn on the GUI thread; for work that has no receiver to outlive.
inline void postToGui(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// Runs work on pool, then done(result) on the GUI thread unless receiver is gone.
template <class Work, class Done> void runThen(QThreadPool* pool, Work work, QObject* receiver, Done done) {
    QPointer<QObject> guard(receiver);
    pool->start([work = std::move(work), done = std::move(done), guard]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            work();
            postTo(guard, [done = std::move(done)]() mutable { done(); });
        } else {
            auto result = work();
            postTo(guard, [done = std::move(done), result = std::move(result)]() mutable {
                done(std::move(result));
            });
        }
    });
}

// Runs work on pool with nothing reported back.
template <class Work> void run(QThreadPool* pool, Work work) {
    pool->start(std::move(work));
}

// The shared pool that takes requests and syncs.
QThreadPool* sharedPool();

// The sync steps of one book, in order, on the shared pool. Work started with runInOrder runs
// after the earlier runInOrder work of the same key has ended (a book's uploads never overtake
// each other); work started with runAfterOrdered waits only until no runInOrder work of its key
// is queued or running (a book's download waits for its pending uploads). Nothing is dropped.
void runInOrder(const QString& key, std::function<void()> work);
void runAfterOrdered(const QString& key, std::function<void()> work);

// A pool whose tasks each get a thread at once (up to a generous limit), for questions that must
// not wait behind requests and syncs: the last page of an opened book, the reading report.
QThreadPool* questionPool();

// Runs on the GUI thread after its event loop ended: waits for the tasks of both pools while
// still delivering what they queued for the GUI thread (a task blocked on a box would else
// wait for ever). Gives up after maxWaitMs; false when tasks were still running then.
bool finishSharedPool(int maxWaitMs = 5000);

} // namespace tasks
