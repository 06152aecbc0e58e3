#pragma once

#include "net/downloader.h"
#include "updater/ports.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace updater {

// The installer's file name inside the updater's private temporary folder.
inline constexpr const char* kInstallerName = "install_selvor.exe";

// The first parameter of a command line's parameter text, split as the reader's platform splits
// it: blanks (and control characters) separate parameters, double quotes group blanks into one
// and are removed. Empty when there is none.
QString firstParameter(const QString& commandLine);

// What the updater window does, without the window: it starts the download named by the first
// argument, turns the downloader's reports into the progress line and the final boxes, opens the
// installer after a successful download and decides whether the window may close.
class UpdaterLogic : public QObject {
    Q_OBJECT
public:
    // tempRoot is the temporary folder under which the private installer folder is made.
    UpdaterLogic(net::Downloader& downloader, UpdaterPrompts& prompts, FileOpener& opener, QString tempRoot,
                 QObject* parent = nullptr);

    // The window is shown: arguments are the program's arguments without the program itself.
    void FormShow(const QStringList& arguments);
    // True when the window may close; while downloading it asks first and stops on OK.
    bool FormCloseQuery();

    void clDownLoader1DataItemProceed(const net::DownloadProgress& progress);
    void clDownLoader1StatusChanged(net::DownloadStatus status, const QStringList& errors);
    void clDownLoader1ProcessCompleted();

    // The process is being terminated: stop the download and ask nothing more; removeLeftovers()
    // then removes the installer too.
    void abandon();

    // After the window is gone and the downloader has finished: the private folder is removed
    // unless it holds an installer that was downloaded and opened.
    void removeLeftovers();

    bool downloading() const { return Downloading; }
    bool downloadSucceeded() const { return DownloadSucceeded; }
    // The installer's path, empty until a download has been started.
    QString installerPath() const;

Q_SIGNALS:
    void progressLineChanged(const QString& line);
    // The installer has been opened: the program ends.
    void quitRequested();

private:
    void deleteInstaller();

    net::Downloader& downloader_;
    UpdaterPrompts& prompts_;
    FileOpener& opener_;
    QString tempRoot_;
    QString TempDir; // the private folder, empty until a download starts
    bool Downloading = false;
    bool DownloadSucceeded = false;
    bool closeConfirmed_ = false;
    bool abandoned_ = false;
};

} // namespace updater
