#pragma once

#include "platform/prompts.h"

#include <QString>
#include <atomic>

// Message boxes on the GUI thread; a worker that calls in waits for the user's answer.
class QtPrompts : public Prompts {
public:
    // messageCaption: the caption of the plain message dialog.
    explicit QtPrompts(QString messageCaption = {});

    void show(const QString& text, const QString& caption) override;
    void message(const QString& text) override;
    void warn(const QString& text) override;
    PromptAnswer confirm(const QString& text, const QString& caption, PromptButtons buttons) override;

    // Once the windows are gone: a box a worker asks for, or asked for and still waits on, is
    // answered at once without being shown (OK, Cancel or No), so a task that fails while the
    // program ends neither shows a box nor waits for a GUI thread that no longer answers.
    void closeDown();

private:
    template <class Fn>
    auto onGuiThread(Fn fn, decltype(fn()) whenClosed) -> decltype(fn());

    QString messageCaption_;
    std::atomic<bool> closed_{false};
};
