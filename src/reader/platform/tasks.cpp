#include "platform/tasks.h"

namespace tasks {

QThreadPool* sharedPool() {
    return QThreadPool::globalInstance();
}

} // namespace tasks
