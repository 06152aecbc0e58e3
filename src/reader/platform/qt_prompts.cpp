#include "platform/qt_prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace {

template <class Fn>
auto onGuiThread(Fn fn) -> decltype(fn()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread())
        return fn();
    decltype(fn()) result{};
    QMetaObject::invokeMethod(app, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

int box(QMessageBox::Icon icon, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons) {
    // Owner-less, as the reader's boxes have always been: they stand on their own on the desktop.
    QMessageBox mb(icon, caption, text, buttons);
    mb.setTextFormat(Qt::PlainText);
    return mb.exec();
}

} // namespace

void QtPrompts::show(const QString& text, const QString& caption) {
    onGuiThread([&] { return box(QMessageBox::NoIcon, text, caption, QMessageBox::Ok); });
}

void QtPrompts::message(const QString& text) {
    onGuiThread([&] {
        return box(QMessageBox::NoIcon, text, QApplication::applicationDisplayName(), QMessageBox::Ok);
    });
}

void QtPrompts::warn(const QString& text) {
    onGuiThread([&] { return box(QMessageBox::Warning, text, QStringLiteral("Warning"), QMessageBox::Ok); });
}

PromptAnswer QtPrompts::confirm(const QString& text, const QString& caption, PromptButtons buttons) {
    return onGuiThread([&] {
        switch (buttons) {
        case PromptButtons::Ok:
            box(QMessageBox::Question, text, caption, QMessageBox::Ok);
            return PromptAnswer::Ok;
        case PromptButtons::OkCancel:
            return box(QMessageBox::Question, text, caption, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
                       ? PromptAnswer::Ok
                       : PromptAnswer::Cancel;
        case PromptButtons::YesNo:
            return box(QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
                       ? PromptAnswer::Yes
                       : PromptAnswer::No;
        }
        return PromptAnswer::Cancel;
    });
}
