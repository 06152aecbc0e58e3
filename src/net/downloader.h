#pragma once

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace net {

// How a download ended. Every download ends with exactly one of these.
enum class DownloadStatus {
    Success,  // the file is complete at the target path
    Failed,   // the transfer or the file failed; the error texts say why
    Warnings, // the server answered but sent no data, so there is nothing worth keeping
    Stopped,  // stop() was called
};

// One progress report; every report of a download carries the totals since its start.
struct DownloadProgress {
    qint64 received = 0;       // bytes written so far
    qint64 total = -1;         // the size the server announced, -1 when it announced none
    double bytesPerSecond = 0; // received / elapsed seconds, 0 before any time has passed
    double elapsedSeconds = 0; // since start()
};

// Fetches one https address into a file on a worker thread and reports on the thread that owns
// it (the GUI thread): any number of progress() signals, then statusChanged() once, then
// completed() once. Shared by the reader's book download and the updater.
//
// The bytes go to partPath(target) ("<target>.part"), created exclusively, owner-only (0600)
// and without following a link; only a complete download is renamed onto the target (a link
// at the target is replaced, never followed). A download that does not succeed removes its
// part file before it reports, so it leaves no file behind. An existing part file (left by a
// crash) makes the download fail: the caller removes stale part files.
class Downloader : public QObject {
    Q_OBJECT
public:
    explicit Downloader(QObject* parent = nullptr);
    // Stops a running transfer and waits for its thread, so no part file outlives the object.
    ~Downloader() override;

    // Starts fetching url into targetPath. Returns false, and changes nothing, while busy.
    // An address that is not https is refused without a connection: it ends as Failed.
    bool start(const QUrl& url, const QString& targetPath);

    // Asks the running transfer to stop; it ends as Stopped unless it had already finished.
    // Does nothing when idle.
    void stop();

    // True from start() until completed() is emitted (false inside completed() handlers, so
    // they may start the next download).
    bool isBusy() const { return busy_; }

    static QString partPath(const QString& targetPath) { return targetPath + QStringLiteral(".part"); }

Q_SIGNALS:
    void progress(const net::DownloadProgress& progress);
    // errors is empty for Success and Stopped.
    void statusChanged(net::DownloadStatus status, const QStringList& errors);
    void completed();

private:
    friend struct DownloaderAccess;
    struct Shared;
    void deliverProgress();
    void finish(DownloadStatus status, const QStringList& errors);

    std::shared_ptr<Shared> shared_;
    bool busy_ = false;
};

} // namespace net

Q_DECLARE_METATYPE(net::DownloadProgress)
Q_DECLARE_METATYPE(net::DownloadStatus)
