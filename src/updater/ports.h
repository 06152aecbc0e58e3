#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace updater {

// The updater's message boxes, so tests can answer them and check their texts.
class UpdaterPrompts {
public:
    virtual ~UpdaterPrompts() = default;
    // An owner-less box with the text, the caption and one OK button.
    virtual void show(const QString& text, const QString& caption) = 0;
    // A confirmation with OK and Cancel; true only for OK (closing the box is Cancel).
    virtual bool confirm(const QString& text, const QString& caption) = 0;
};

// Opens a file with the desktop's default action, as a double click in the file manager would.
class FileOpener {
public:
    using Done = std::function<void(bool opened, const QString& cause)>;
    virtual ~FileOpener() = default;
    // `done` gets whether the desktop took the file and, when not, why (for the log). It runs on
    // the calling thread, at once or later, and never once `context` is gone.
    virtual void open(const QString& path, QObject* context, Done done) = 0;
};

class QtUpdaterPrompts : public UpdaterPrompts {
public:
    void show(const QString& text, const QString& caption) override;
    bool confirm(const QString& text, const QString& caption) override;
};

// Hands the file to xdg-open. xdg-open that ends with a failure within a few seconds (no
// handler for the file's type, no desktop tool) is a failure; one still running then has started
// the handler in the foreground and is left to it.
class DesktopFileOpener : public FileOpener {
public:
    void open(const QString& path, QObject* context, Done done) override;
};

} // namespace updater
