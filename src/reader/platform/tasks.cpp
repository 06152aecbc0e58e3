#include "platform/tasks.h"

#include <QElapsedTimer>
#include <QHash>

#include <deque>
#include <mutex>
#include <vector>

namespace tasks {

QThreadPool* sharedPool() {
    return QThreadPool::globalInstance();
}

QThreadPool* questionPool() {
    static QThreadPool* pool = [] {
        // Never freed: a question still waiting for the service at the end must not hold the exit.
        auto* p = new QThreadPool;
        p->setMaxThreadCount(16);
        return p;
    }();
    return pool;
}

namespace {

struct KeyQueue {
    bool running = false;
    std::deque<std::function<void()>> ordered;
    std::vector<std::function<void()>> waiting;
};

std::mutex orderMutex;
QHash<QString, KeyQueue> orderQueues;

void startOrdered(const QString& key, std::function<void()> work);

// Runs when an ordered task of key ended: the next ordered one starts, or, with none left, every
// task waiting for them. They are handed to the pool before this task ends, so a wait for the
// pool covers them.
void orderedDone(const QString& key) {
    std::function<void()> next;
    std::vector<std::function<void()>> released;
    {
        std::lock_guard lock(orderMutex);
        KeyQueue& q = orderQueues[key];
        if (!q.ordered.empty()) {
            next = std::move(q.ordered.front());
            q.ordered.pop_front();
        } else {
            released = std::move(q.waiting);
            orderQueues.remove(key);
        }
    }
    if (next)
        startOrdered(key, std::move(next));
    for (auto& work : released)
        sharedPool()->start(std::move(work));
}

void startOrdered(const QString& key, std::function<void()> work) {
    sharedPool()->start([key, work = std::move(work)] {
        work();
        orderedDone(key);
    });
}

} // namespace

void runInOrder(const QString& key, std::function<void()> work) {
    {
        std::lock_guard lock(orderMutex);
        KeyQueue& q = orderQueues[key];
        if (q.running) {
            q.ordered.push_back(std::move(work));
            return;
        }
        q.running = true;
    }
    startOrdered(key, std::move(work));
}

void runAfterOrdered(const QString& key, std::function<void()> work) {
    {
        std::lock_guard lock(orderMutex);
        const auto it = orderQueues.find(key);
        if (it != orderQueues.end() && it->running) {
            it->waiting.push_back(std::move(work));
            return;
        }
    }
    sharedPool()->start(std::move(work));
}

bool finishSharedPool(int maxWaitMs) {
    QElapsedTimer clock;
    clock.start();
    for (QThreadPool* pool : {sharedPool(), questionPool()}) {
        while (!pool->waitForDone(50)) {
            QCoreApplication::processEvents();
            if (clock.elapsed() > maxWaitMs)
                return false;
        }
    }
    return true;
}

} // namespace tasks
