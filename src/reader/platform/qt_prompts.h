#pragma once

#include "platform/prompts.h"

#include <QString>
#include <memory>

class QWidget;

// Message boxes on the GUI thread. A box asked for on the GUI thread is modal and returns the
// answer, as always. A box a worker asks for blocks only that worker: it shows without modality,
// the main window stays usable meanwhile, and the worker waits until the user answers.
class QtPrompts : public Prompts {
public:
    // messageCaption: the caption of the plain message dialog.
    explicit QtPrompts(QString messageCaption = {});

    void show(const QString& text, const QString& caption) override;
    void message(const QString& text) override;
    void warn(const QString& text) override;
    PromptAnswer confirm(const QString& text, const QString& caption, PromptButtons buttons) override;

    // While `window` shows (the splash during start-up), every box stands above it: a window
    // manager keeps the splash above the other windows, and a box under it would be unseen.
    void keepAbove(QWidget* window);

    // Once the windows are gone (called on the GUI thread): a box a worker asks for, or still
    // waits on, is answered at once without being shown or is closed (OK, Cancel or No), so a task
    // that fails while the program ends neither shows a box nor waits for a GUI thread that no
    // longer answers.
    void closeDown();

    // Kept in the .cpp: what a box shows, and what the worker boxes share with the GUI thread.
    struct Box;
    struct State;

private:
    // The button the user chose, or none when the box was closed down.
    int ask(const Box& box);

    QString messageCaption_;
    // Shared with the boxes a worker asked for, which may still be queued for the GUI thread.
    std::shared_ptr<State> state_;
};
