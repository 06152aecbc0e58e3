/*
 * Shows the reader's message boxes on the GUI thread and carries a worker's question there and its
 * answer back. ask is the single entry point: on the GUI thread it runs a modal exec, and from a
 * worker it queues showForWorker to the application object and blocks on a semaphore until
 * State::answer releases it. State is held through a shared_ptr, so queued lambdas and box
 * callbacks keep it alive after QtPrompts itself is gone. Its closed flag lets closeDown answer
 * every open or still queued worker box with NoButton.
 */
#include "platform/qt_prompts.h"

#include "boxes/caption_fit.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

// What one box shows; a copy travels in the lambda queued for a worker.
struct QtPrompts::Box {
    QMessageBox::Icon icon;
    QString text;
    QString caption;
    QMessageBox::StandardButtons buttons;
};

namespace {

QMessageBox* makeBox(const QtPrompts::Box& b, const QWidget* above) {
    // Owner-less, as the reader's boxes have always been: they stand on their own on the desktop.
    auto* mb = new QMessageBox(b.icon, b.caption, b.text, b.buttons);
    // Plain text, so markup-like characters in a message show as typed.
    mb->setTextFormat(Qt::PlainText);
    boxes::fitCaption(*mb);
    // Only while the kept-above window is actually visible; otherwise the box gets the usual
    // stacking.
    if (above && above->isVisible())
        mb->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return mb;
}

// One worker's question: the worker waits on `answered`, the GUI thread fills in the button.
struct WorkerAsk {
    QSemaphore answered;
    int button = QMessageBox::NoButton;
    // Lets answer run only once, since both the box's finished signal and closeDown may try to
    // answer.
    bool done = false; // GUI thread only
    QPointer<QMessageBox> box;
};

} // namespace

struct QtPrompts::State {
    std::atomic<bool> closed{false};
    QList<std::shared_ptr<WorkerAsk>> open; // GUI thread only: the worker boxes on screen
    QPointer<QWidget> above;                // GUI thread only: the window boxes stand above

    // Removes the ask from open and releases the worker exactly once; a second call returns at
    // once.
    void answer(const std::shared_ptr<WorkerAsk>& pending, int button) {
        if (pending->done)
            return;
        pending->done = true;
        pending->button = button;
        open.removeOne(pending);
        // Released last, after button is set, so the woken worker reads the chosen button.
        pending->answered.release();
    }
};

namespace {

// On the GUI thread: a box without modality that answers the waiting worker when it closes.
void showForWorker(const std::shared_ptr<QtPrompts::State>& state, const std::shared_ptr<WorkerAsk>& pending,
                   const QtPrompts::Box& b) {
    // Checked again here: the box may have been queued just before closeDown.
    if (state->closed) {
        state->answer(pending, QMessageBox::NoButton);
        return;
    }
    QMessageBox* mb = makeBox(b, state->above);
    // The box deletes itself on close, and the QPointer in WorkerAsk then reads null.
    mb->setAttribute(Qt::WA_DeleteOnClose);
    mb->setWindowModality(Qt::NonModal);
    pending->box = mb;
    // With mb as context the connection goes away with the box.
    QObject::connect(mb, &QMessageBox::finished, mb, [state, pending, mb] {
        // No clicked button, as when the box is closed by other means, gives NoButton.
        state->answer(pending, mb->standardButton(mb->clickedButton()));
    });
    state->open.append(pending);
    mb->show();
    mb->raise();
    mb->activateWindow();
}

} // namespace

QtPrompts::QtPrompts(QString messageCaption)
    : messageCaption_(std::move(messageCaption)), state_(std::make_shared<State>()) {}

int QtPrompts::ask(const Box& b) {
    // After closeDown nothing is shown and the caller gets no button.
    if (state_->closed)
        return QMessageBox::NoButton;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        std::unique_ptr<QMessageBox> mb(makeBox(b, state_->above));
        // With standard buttons, exec returns the chosen standard button's value.
        return mb->exec();
    }
    auto pending = std::make_shared<WorkerAsk>();
    // Queued to the application object, so showForWorker runs in the GUI thread's event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [state = state_, pending, b] { showForWorker(state, pending, b); },
        Qt::QueuedConnection);
    // Blocks this worker until answer releases it, from the box or from closeDown.
    pending->answered.acquire();
    return pending->button;
}

void QtPrompts::keepAbove(QWidget* window) {
    state_->above = window;
}

void QtPrompts::closeDown() {
    state_->closed = true;
    // A copy, because answer removes entries from open while the loop runs.
    const QList<std::shared_ptr<WorkerAsk>> open = state_->open;
    for (const std::shared_ptr<WorkerAsk>& pending : open) {
        state_->answer(pending, QMessageBox::NoButton);
        // Answered before the close, so the box's finished signal finds the ask done and changes
        // nothing.
        if (pending->box)
            pending->box->close();
    }
}

void QtPrompts::show(const QString& text, const QString& caption) {
    ask({QMessageBox::NoIcon, text, caption, QMessageBox::Ok});
}

void QtPrompts::message(const QString& text) {
    ask({QMessageBox::NoIcon, text,
         messageCaption_.isEmpty() ? QCoreApplication::applicationName() : messageCaption_, QMessageBox::Ok});
}

void QtPrompts::warn(const QString& text) {
    ask({QMessageBox::Warning, text, QStringLiteral("Warning"), QMessageBox::Ok});
}

PromptAnswer QtPrompts::confirm(const QString& text, const QString& caption, PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        ask({QMessageBox::Question, text, caption, QMessageBox::Ok});
        // A single OK button: however the box is closed, the answer is Ok.
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
        return ask({QMessageBox::Question, text, caption, QMessageBox::Ok | QMessageBox::Cancel}) ==
                       QMessageBox::Ok
                   ? PromptAnswer::Ok
                   : PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return ask({QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No}) ==
                       QMessageBox::Yes
                   ? PromptAnswer::Yes
                   : PromptAnswer::No;
    }
    // Reached only for a value outside the enum.
    return PromptAnswer::Cancel;
}
