#pragma once

#include "platform/prompts.h"

// Message boxes on the GUI thread; a worker that calls in waits for the user's answer.
class QtPrompts : public Prompts {
public:
    void show(const QString& text, const QString& caption) override;
    void message(const QString& text) override;
    void warn(const QString& text) override;
    PromptAnswer confirm(const QString& text, const QString& caption, PromptButtons buttons) override;
};
