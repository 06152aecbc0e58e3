#pragma once

#include "platform/prompts.h"

#include <QMutex>
#include <QString>
#include <deque>
#include <vector>

namespace testsupport {

// Records every prompt with its exact text and caption and answers questions from a script.
// A question with no scripted answer gets the default answer and is still recorded.
class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Show, Message, Warn, Confirm };
    struct Entry {
        Kind kind;
        QString text;
        QString caption;
        bool operator==(const Entry&) const = default;
    };

    void show(const QString& text, const QString& caption) override;
    void message(const QString& text) override;
    void warn(const QString& text) override;
    PromptAnswer confirm(const QString& text, const QString& caption, PromptButtons buttons) override;

    void answerNext(PromptAnswer answer);
    void setDefaultAnswer(PromptAnswer answer);

    std::vector<Entry> entries() const;
    void clear();
    // "caption: text" lines, for readable test failures.
    QStringList lines() const;

private:
    void record(Kind kind, const QString& text, const QString& caption);

    mutable QMutex mutex_;
    std::vector<Entry> entries_;
    std::deque<PromptAnswer> answers_;
    PromptAnswer default_ = PromptAnswer::Cancel;
};

} // namespace testsupport
