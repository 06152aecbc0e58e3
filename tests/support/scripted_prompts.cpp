/*
 * Implements Prompts for tests: each call is logged as an Entry, and confirm takes its answer from
 * a first-in, first-out queue of scripted answers, falling back to a default when the queue is
 * empty. One mutex guards the log, the queue and the default, so prompts raised on worker threads
 * are recorded too.
 */
#include "support/scripted_prompts.h"

#include <QStringList>

namespace testsupport {

void ScriptedPrompts::record(Kind kind, const QString& text, const QString& caption) {
    QMutexLocker lock(&mutex_);
    entries_.push_back({kind, text, caption});
}

void ScriptedPrompts::show(const QString& text, const QString& caption) {
    record(Kind::Show, text, caption);
}

void ScriptedPrompts::message(const QString& text) {
    record(Kind::Message, text, {});
}

void ScriptedPrompts::warn(const QString& text) {
    record(Kind::Warn, text, {});
}

// The question is recorded before an answer is taken, under a separate lock. The buttons are
// ignored, so the answer returned need not be one of those offered.
PromptAnswer ScriptedPrompts::confirm(const QString& text, const QString& caption, PromptButtons) {
    record(Kind::Confirm, text, caption);
    QMutexLocker lock(&mutex_);
    if (answers_.empty())
        return default_;
    const PromptAnswer a = answers_.front();
    answers_.pop_front();
    return a;
}

void ScriptedPrompts::answerNext(PromptAnswer answer) {
    QMutexLocker lock(&mutex_);
    answers_.push_back(answer);
}

void ScriptedPrompts::setDefaultAnswer(PromptAnswer answer) {
    QMutexLocker lock(&mutex_);
    default_ = answer;
}

std::vector<ScriptedPrompts::Entry> ScriptedPrompts::entries() const {
    QMutexLocker lock(&mutex_);
    return entries_;
}

// Drops pending scripted answers along with the log but keeps the default answer.
void ScriptedPrompts::clear() {
    QMutexLocker lock(&mutex_);
    entries_.clear();
    answers_.clear();
}

// Formats a copy taken through entries(), so the lock is not held while the lines are built.
// Message and warn entries have no caption and show as ": text".
QStringList ScriptedPrompts::lines() const {
    QStringList out;
    for (const Entry& e : entries())
        out << e.caption + QStringLiteral(": ") + e.text;
    return out;
}

} // namespace testsupport
