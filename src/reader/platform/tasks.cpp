#include "platform/tasks.h"

namespace tasks {

QThreadPool* sharedPool() {
    return QThreadPool::globalInstance();
}

void finishSharedPool() {
    while (!sharedPool()->waitForDone(50))
        QCoreApplication::processEvents();
}

} // namespace tasks
