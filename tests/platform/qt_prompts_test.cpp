#include "platform/qt_prompts.h"
#include "platform/tasks.h"

#include <QApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Closes every box that comes up and counts them, so a box shown by mistake fails the test
// instead of hanging it.
struct BoxWatch {
    BoxWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++shown;
                box->close();
            }
        });
        timer.start(20);
    }
    QTimer timer;
    int shown = 0;
};

// The program's end: the window is gone and a task still running fails and asks for a box.
TEST(QtPromptsAtTheEnd, TasksThatAskAfterTheWindowsAreGoneGetTheirAnswerWithoutABox) {
    BoxWatch watch;
    QtPrompts prompts;
    std::atomic<int> answers[3] = {-1, -1, -1};
    QSemaphore asking;

    // One worker is already waiting for its box when the program starts to end.
    QThreadPool::globalInstance()->start([&] {
        asking.release();
        answers[0] = static_cast<int>(prompts.confirm(QStringLiteral("q"), QStringLiteral("Confirm"), PromptButtons::OkCancel));
    });
    asking.acquire();
    prompts.closeDown();
    QThreadPool::globalInstance()->start([&] {
        prompts.show(QStringLiteral("[E009] - Error Connection"), QStringLiteral("ERROR CODES"));
        answers[1] = static_cast<int>(prompts.confirm(QStringLiteral("q"), QStringLiteral("Perhatian"), PromptButtons::YesNo));
        answers[2] = static_cast<int>(prompts.confirm(QStringLiteral("q"), QStringLiteral("Info"), PromptButtons::Ok));
    });
    tasks::finishSharedPool();

    EXPECT_EQ(answers[0], static_cast<int>(PromptAnswer::Cancel));
    EXPECT_EQ(answers[1], static_cast<int>(PromptAnswer::No));
    EXPECT_EQ(answers[2], static_cast<int>(PromptAnswer::Ok));
    EXPECT_EQ(watch.shown, 0);
}

// Before the end a worker's box is shown on the GUI thread and the worker gets the user's answer.
TEST(QtPromptsAtTheEnd, BeforeTheEndAWorkersBoxIsShown) {
    BoxWatch watch;
    QtPrompts prompts;
    std::atomic<int> answer = -1;
    QThreadPool::globalInstance()->start([&] {
        answer = static_cast<int>(prompts.confirm(QStringLiteral("q"), QStringLiteral("Confirm"), PromptButtons::OkCancel));
    });
    tasks::finishSharedPool();
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(answer, static_cast<int>(PromptAnswer::Cancel));
}

} // namespace
