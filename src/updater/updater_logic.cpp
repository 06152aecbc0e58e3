/*
 * Drives one update run without any widgets. FormShow picks the address, makes the private folder
 * and starts the downloader. The downloader's three signals then feed the progress line, the final
 * boxes, cleanup and opening the installer. Downloading and DownloadSucceeded carry state between
 * those handlers and FormCloseQuery, abandon and removeLeftovers. abandon and closeConfirmed_
 * silence the boxes once the user or a signal has ended the run.
 */
#include "updater/updater_logic.h"

#include "updater/private_folder.h"
#include "updater/progress_line.h"
#include "updater/updater_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace updater {

// Example: `  "/tmp/a b/x" y` gives `/tmp/a b/x`. The leading blanks are skipped, the quotes
// toggle grouping and vanish, and the unquoted blank before y ends the parameter. `a"b c"d` gives
// `ab cd`; an all-blank text gives an empty one.
QString firstParameter(const QString& commandLine) {
    qsizetype i = 0;
    while (i < commandLine.size() && commandLine.at(i).unicode() <= ' ')
        ++i;
    QString parameter;
    bool quoted = false;
    for (; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c.unicode() <= ' ')
            break;
        else
            parameter += c;
    }
    return parameter;
}

// All three downloader reports arrive with this object as context, so none is delivered once it is
// destroyed.
UpdaterLogic::UpdaterLogic(net::Downloader& downloader, UpdaterPrompts& prompts, FileOpener& opener,
                           QString tempRoot, QObject* parent)
    : QObject(parent), downloader_(downloader), prompts_(prompts), opener_(opener),
      tempRoot_(std::move(tempRoot)) {
    connect(&downloader_, &net::Downloader::progress, this, &UpdaterLogic::clDownLoader1DataItemProceed);
    connect(&downloader_, &net::Downloader::statusChanged, this, &UpdaterLogic::clDownLoader1StatusChanged);
    connect(&downloader_, &net::Downloader::completed, this, &UpdaterLogic::clDownLoader1ProcessCompleted);
}

QString UpdaterLogic::installerPath() const {
    return TempDir.isEmpty() ? QString() : TempDir + QLatin1Char('/') + QLatin1String(kInstallerName);
}

void UpdaterLogic::FormShow(const QStringList& arguments) {
    Q_EMIT progressLineChanged(QString());
    // Cleared here so the later handlers see only this run's result.
    DownloadSucceeded = false;
    // Runs that were killed, and installers already opened, would otherwise pile up one per run.
    removeStaleFolders(tempRoot_);
    // The reader hands over the address as its whole parameter text, so it is split here as the
    // reader's platform splits a command line.
    const QString address = firstParameter(arguments.join(QLatin1Char(' ')));
    // With no address, no folder is made and Downloading stays false, so closing asks nothing.
    if (address.isEmpty())
        return;
    QString error;
    TempDir = makePrivateFolder(tempRoot_, &error);
    if (TempDir.isEmpty()) {
        qCWarning(lcUpdater).noquote() << error;
        prompts_.show(error, QStringLiteral("Error Downloading"));
        return;
    }
    // installerPath() is only non-empty now that TempDir is set, so the folder must exist before
    // the start.
    downloader_.start(QUrl(address), installerPath());
    Downloading = true;
}

void UpdaterLogic::clDownLoader1DataItemProceed(const net::DownloadProgress& progress) {
    Q_EMIT progressLineChanged(progressLine(progress));
}

void UpdaterLogic::clDownLoader1StatusChanged(net::DownloadStatus status, const QStringList& errors) {
    // Every final report ends the download, so closing no longer needs confirmation.
    Downloading = false;
    if (status == net::DownloadStatus::Success) {
        DownloadSucceeded = true;
        Q_EMIT progressLineChanged(QString());
        // A successful download keeps its installer for clDownLoader1ProcessCompleted to open.
        return;
    }
    if (status == net::DownloadStatus::Stopped)
        qCInfo(lcUpdater) << "download stopped";
    else
        qCWarning(lcUpdater).noquote()
            << "download ended without the installer:" << errors.join(QLatin1String("; "));
    // After the user agreed to cancel, the window is on its way out and asks nothing more.
    if (!closeConfirmed_) {
        // Success is handled above and never reaches this switch; its case only completes the
        // enumeration.
        switch (status) {
        case net::DownloadStatus::Failed:
            prompts_.show(errors.join(QLatin1Char('\n')), QStringLiteral("Error Downloading"));
            break;
        case net::DownloadStatus::Warnings:
            prompts_.show(QStringLiteral("Process completed with some warnings"), QStringLiteral("Message"));
            break;
        case net::DownloadStatus::Stopped:
            prompts_.show(QStringLiteral("Download stopped"), QStringLiteral("Message"));
            break;
        case net::DownloadStatus::Success:
            break;
        }
    }
    // Reached for every status but Success, so only a finished download leaves files behind.
    deleteInstaller();
}

void UpdaterLogic::clDownLoader1ProcessCompleted() {
    const QString installer = installerPath();
    // Acts only once statusChanged has already reported Success and the file is really there.
    if (!DownloadSucceeded || installer.isEmpty() || !QFileInfo::exists(installer))
        return;
    // Passing this as context means the callback is dropped if the logic is destroyed before
    // xdg-open reports.
    opener_.open(installer, this, [this, installer](bool opened, const QString& cause) {
        if (!opened) {
            // The user must know the update did not happen; the installer stays where it was fetched.
            qCWarning(lcUpdater).noquote()
                << "the installer" << installer << "could not be started:" << cause;
            prompts_.show(QStringLiteral("Installer could not be started"), QStringLiteral("Error"));
        }
        // Requested whether or not the installer opened; after a failure the box above has already
        // told the user.
        Q_EMIT quitRequested();
    });
}

bool UpdaterLogic::FormCloseQuery() {
    if (!Downloading)
        return true;
    // Cancel, or closing the box, keeps the window and the download running.
    if (!prompts_.confirm(QStringLiteral("Batalkan Instalasi?"), QStringLiteral("Confirm")))
        return false;
    // Set before stop() so the Stopped report that follows shows no box.
    closeConfirmed_ = true;
    downloader_.stop();
    return true;
}

void UpdaterLogic::deleteInstaller() {
    const QString installer = installerPath();
    if (installer.isEmpty())
        return;
    // rmdir only succeeds on an empty folder, so the file goes first; a leftover part file keeps
    // the folder.
    if (QFileInfo::exists(installer))
        QFile::remove(installer);
    // Nothing of a failed download is kept, not even its empty private folder.
    QDir().rmdir(TempDir);
}

void UpdaterLogic::abandon() {
    // abandoned_ makes removeLeftovers delete even an installer that downloaded successfully.
    abandoned_ = true;
    closeConfirmed_ = true;
    if (Downloading)
        downloader_.stop();
}

void UpdaterLogic::removeLeftovers() {
    // For example, a run that succeeded keeps its folder, but the same run ended by a signal
    // removes it.
    if (TempDir.isEmpty() || (DownloadSucceeded && !abandoned_))
        return;
    const QString installer = installerPath();
    if (QFileInfo::exists(installer) && !QFile::remove(installer))
        qCWarning(lcUpdater) << "cannot remove" << installer;
    if (QFileInfo::exists(TempDir) && !QDir().rmdir(TempDir))
        qCWarning(lcUpdater) << "cannot remove" << TempDir;
}

} // namespace updater
