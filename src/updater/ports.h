#pragma once

#include <QString>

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
    virtual ~FileOpener() = default;
    // False when the desktop could not open it; `cause` then says why, for the log.
    virtual bool open(const QString& path, QString* cause) = 0;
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
    bool open(const QString& path, QString* cause) override;
};

} // namespace updater
