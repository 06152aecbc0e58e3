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
    virtual bool open(const QString& path) = 0;
};

class QtUpdaterPrompts : public UpdaterPrompts {
public:
    void show(const QString& text, const QString& caption) override;
    bool confirm(const QString& text, const QString& caption) override;
};

class DesktopFileOpener : public FileOpener {
public:
    bool open(const QString& path) override;
};

} // namespace updater
