#include "platform/qt_prompts.h"
#include "platform/tasks.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// The message box on screen, modal or not.
QMessageBox* boxOnScreen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Closes every box that comes up and counts them, so a box shown by mistake fails the test
// instead of hanging it.
struct BoxWatch {
    BoxWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QMessageBox* box = boxOnScreen()) {
                ++shown;
                box->close();
            }
        });
        timer.start(20);
    }
    QTimer timer;
    int shown = 0;
};

// A main window with one button, clicked the way the user would: through the window system, where a
// modal box keeps the click from the window it blocks.
struct MainWindow {
    MainWindow() {
        button = new QPushButton(QStringLiteral("Open"), &window);
        button->setGeometry(20, 20, 120, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.resize(300, 200);
        window.show();
    }
    void click() {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    }
    QWidget window;
    QPushButton* button = nullptr;
    int clicks = 0;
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
        answers[0] = static_cast<int>(
            prompts.confirm(QStringLiteral("q"), QStringLiteral("Confirm"), PromptButtons::OkCancel));
    });
    asking.acquire();
    prompts.closeDown();
    QThreadPool::globalInstance()->start([&] {
        prompts.show(QStringLiteral("[E009] - Error Connection"), QStringLiteral("ERROR CODES"));
        answers[1] = static_cast<int>(
            prompts.confirm(QStringLiteral("q"), QStringLiteral("Perhatian"), PromptButtons::YesNo));
        answers[2] =
            static_cast<int>(prompts.confirm(QStringLiteral("q"), QStringLiteral("Info"), PromptButtons::Ok));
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
        answer = static_cast<int>(
            prompts.confirm(QStringLiteral("q"), QStringLiteral("Confirm"), PromptButtons::OkCancel));
    });
    tasks::finishSharedPool();
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(answer, static_cast<int>(PromptAnswer::Cancel));
}

// A worker's box blocks that worker until the user answers, but not the main window.
TEST(QtPromptsForAWorker, TheMainWindowStaysUsableWhileTheWorkersBoxShows) {
    QtPrompts prompts;
    MainWindow main;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window));
    std::atomic<int> answer = -1;
    int answerWhileShown = 0;
    bool modalWhileShown = true;
    // Driven from a timer, so the steps also run inside a box's own event loop.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QMessageBox* box = boxOnScreen();
        if (!box)
            return;
        driver.stop();
        modalWhileShown = box->isModal() || QApplication::activeModalWidget() != nullptr;
        main.click();
        answerWhileShown = answer;
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    driver.start(20);
    QThreadPool::globalInstance()->start([&] {
        answer = static_cast<int>(prompts.confirm(QStringLiteral("[E009] - Error Connection"),
                                                  QStringLiteral("Perhatian"), PromptButtons::YesNo));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer != -1; }, 10000));
    tasks::finishSharedPool();
    EXPECT_FALSE(modalWhileShown);
    EXPECT_EQ(main.clicks, 1);
    EXPECT_EQ(answerWhileShown, -1);
    EXPECT_EQ(answer, static_cast<int>(PromptAnswer::Yes));
}

// Asked on the GUI thread, a box stays modal and returns the user's answer.
TEST(QtPromptsForAWorker, ABoxOfTheGuiThreadStaysModal) {
    QtPrompts prompts;
    MainWindow main;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.window));
    bool modalWhileShown = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QMessageBox* box = boxOnScreen();
        if (!box)
            return;
        driver.stop();
        modalWhileShown = QApplication::activeModalWidget() == box;
        main.click();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    driver.start(20);
    EXPECT_EQ(prompts.confirm(QStringLiteral("q"), QStringLiteral("Confirm"), PromptButtons::OkCancel),
              PromptAnswer::Ok);
    EXPECT_TRUE(modalWhileShown);
    EXPECT_EQ(main.clicks, 0);
}

// A worker box still on screen when the program ends is closed and its worker answered.
TEST(QtPromptsAtTheEnd, AWorkersBoxOnScreenIsClosedAndAnswered) {
    QtPrompts prompts;
    std::atomic<int> answer = -1;
    QThreadPool::globalInstance()->start([&] {
        answer = static_cast<int>(
            prompts.confirm(QStringLiteral("q"), QStringLiteral("Perhatian"), PromptButtons::YesNo));
    });
    ASSERT_TRUE(QTest::qWaitFor([] { return boxOnScreen() != nullptr; }, 10000));
    prompts.closeDown();
    tasks::finishSharedPool();
    EXPECT_EQ(answer, static_cast<int>(PromptAnswer::No));
    EXPECT_TRUE(QTest::qWaitFor([] { return boxOnScreen() == nullptr; }, 5000));
}

} // namespace
