#pragma once

#include <QString>

enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

// Every message box and question the reader shows goes through this seam, so tests can answer
// them from a script and check their exact texts. Callable from any thread: a worker waits
// until the user has answered.
class Prompts {
public:
    virtual ~Prompts() = default;

    // An owner-less box with the text, the caption and one OK button.
    virtual void show(const QString& text, const QString& caption) = 0;
    // The plain message dialog: the text and one OK button, the program's name as caption.
    virtual void message(const QString& text) = 0;
    // A warning dialog with one OK button.
    virtual void warn(const QString& text) = 0;
    virtual PromptAnswer confirm(const QString& text, const QString& caption, PromptButtons buttons) = 0;
};
