#include "platform/qt_prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace {

int box(QMessageBox::Icon icon, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons) {
    // Owner-less, as the reader's boxes have always been: they stand on their own on the desktop.
    QMessageBox mb(icon, caption, text, buttons);
    mb.setTextFormat(Qt::PlainText);
    return mb.exec();
}

} // namespace

QtPrompts::QtPrompts(QString messageCaption) : messageCaption_(std::move(messageCaption)) {}

template <class Fn>
auto QtPrompts::onGuiThread(Fn fn, decltype(fn()) whenClosed) -> decltype(fn()) {
    if (closed_)
        return whenClosed;
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread())
        return fn();
    decltype(fn()) result = whenClosed;
    // Checked again on the GUI thread: the box may have been queued just before closeDown.
    QMetaObject::invokeMethod(
        app,
        [&] {
            if (!closed_)
                result = fn();
        },
        Qt::BlockingQueuedConnection);
    return result;
}

void QtPrompts::closeDown() {
    closed_ = true;
}

void QtPrompts::show(const QString& text, const QString& caption) {
    onGuiThread([&] { return box(QMessageBox::NoIcon, text, caption, QMessageBox::Ok); }, 0);
}

void QtPrompts::message(const QString& text) {
    onGuiThread([&] {
        return box(QMessageBox::NoIcon, text,
                   messageCaption_.isEmpty() ? QCoreApplication::applicationName() : messageCaption_, QMessageBox::Ok);
    }, 0);
}

void QtPrompts::warn(const QString& text) {
    onGuiThread([&] { return box(QMessageBox::Warning, text, QStringLiteral("Warning"), QMessageBox::Ok); }, 0);
}

PromptAnswer QtPrompts::confirm(const QString& text, const QString& caption, PromptButtons buttons) {
    const PromptAnswer whenClosed = buttons == PromptButtons::Ok         ? PromptAnswer::Ok
                                    : buttons == PromptButtons::YesNo    ? PromptAnswer::No
                                                                         : PromptAnswer::Cancel;
    return onGuiThread(
        [&] {
            switch (buttons) {
            case PromptButtons::Ok:
                box(QMessageBox::Question, text, caption, QMessageBox::Ok);
                return PromptAnswer::Ok;
            case PromptButtons::OkCancel:
                return box(QMessageBox::Question, text, caption, QMessageBox::Ok | QMessageBox::Cancel) ==
                               QMessageBox::Ok
                           ? PromptAnswer::Ok
                           : PromptAnswer::Cancel;
            case PromptButtons::YesNo:
                return box(QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No) ==
                               QMessageBox::Yes
                           ? PromptAnswer::Yes
                           : PromptAnswer::No;
            }
            return PromptAnswer::Cancel;
        },
        whenClosed);
}
