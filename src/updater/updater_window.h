#pragma once

#include "updater/ports.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;

namespace net {
class Downloader;
}

namespace updater {

class UpdaterLogic;

// The updater's only window: a caption, the bar that follows the download and the progress line.
// Its object name is "Form1" and its parts keep theirs ("Label1", "clProgressBarDC1", "Label2"),
// the names the window has always had.
class UpdaterWindow : public QWidget {
    Q_OBJECT
public:
    // arguments: the program's arguments without the program; tempRoot: the temporary folder.
    UpdaterWindow(QStringList arguments, UpdaterPrompts& prompts, FileOpener& opener, const QString& tempRoot,
                  QWidget* parent = nullptr);
    // Waits for the download's worker (which removes its part file), then removes what the run
    // leaves behind.
    ~UpdaterWindow() override;

    UpdaterLogic& logic() { return *logic_; }
    net::Downloader& downloader() { return *downloader_; }

    // The process is being terminated: the download stops without a question or a box, and the
    // window's end removes everything the run wrote.
    void abandon();

Q_SIGNALS:
    // The installer has been started: the program ends.
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList arguments_;
    std::unique_ptr<net::Downloader> downloader_;
    std::unique_ptr<UpdaterLogic> logic_;
    QLabel* caption_;
    QProgressBar* progressBar_;
    QLabel* progressLine_;
    bool shown_ = false;
};

} // namespace updater
