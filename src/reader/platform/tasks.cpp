#include "platform/tasks.h"

#include <QElapsedTimer>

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
