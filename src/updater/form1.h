#pragma once

#include "updater/ports.h"

#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace net {
class Downloader;
}

namespace updater {

class UpdaterLogic;

// The updater's only window: a caption, the bar that follows the download and the progress line.
class Form1 : public QWidget {
    Q_OBJECT
public:
    // arguments: the program's arguments without the program; tempRoot: the temporary folder.
    Form1(QStringList arguments, UpdaterPrompts& prompts, FileOpener& opener, const QString& tempRoot,
          QWidget* parent = nullptr);
    ~Form1() override;

    UpdaterLogic& logic() { return *logic_; }
    net::Downloader& downloader() { return *downloader_; }

    QLabel* Label1;
    QProgressBar* clProgressBarDC1;
    QLabel* Label2;

signals:
    // The installer has been started: the program ends.
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList arguments_;
    std::unique_ptr<net::Downloader> downloader_;
    std::unique_ptr<UpdaterLogic> logic_;
    bool shown_ = false;
};

} // namespace updater
