#pragma once

#include "updater/ports.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace updatertest {

// Records every box as "caption: text" and answers confirmations from a script (Cancel when
// nothing is scripted).
class ScriptedPrompts : public updater::UpdaterPrompts {
public:
    void show(const QString& text, const QString& caption) override {
        lines << caption + QStringLiteral(": ") + text;
        if (onShow)
            onShow();
    }
    bool confirm(const QString& text, const QString& caption) override {
        lines << QStringLiteral("? ") + caption + QStringLiteral(": ") + text;
        if (answers.empty())
            return false;
        const bool ok = answers.front();
        answers.pop_front();
        return ok;
    }
    QStringList lines;
    std::deque<bool> answers; // true: OK
    std::function<void()> onShow;
};

// Records the files the updater asks the desktop to open, and opens none.
class RecordingOpener : public updater::FileOpener {
public:
    void open(const QString& path, QObject*, Done done) override {
        opened << path;
        done(failure.isEmpty(), failure);
    }
    QStringList opened;
    QString failure; // set: every open fails with it
};

} // namespace updatertest
