#include "platform/tasks.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The end of the program waits a bounded time for tasks still running (a post that waits for a
// slow service), then gives up instead of holding the exit for the post's whole time-out.
TEST(Tasks, TheEndWaitsForRunningTasksOnlyAsLongAsAllowed) {
    QSemaphore release;
    tasks::run(tasks::sharedPool(), [&release] { release.acquire(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(tasks::finishSharedPool(200));
    EXPECT_LT(clock.elapsed(), 5000);
    release.release();
    EXPECT_TRUE(tasks::finishSharedPool(5000));
}

// A result for a receiver that is gone is dropped, never delivered.
TEST(Tasks, AResultForAReceiverThatIsGoneIsDropped) {
    auto receiver = std::make_unique<QObject>();
    bool delivered = false;
    tasks::runThen(
        tasks::questionPool(), [] { return 7; }, receiver.get(), [&delivered](int) { delivered = true; });
    tasks::questionPool()->waitForDone();
    receiver.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
