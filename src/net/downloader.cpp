#include "net/downloader.h"

#include "net/curl_handle.h"
#include "net/net_log.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace net {

namespace {

const int kMetaTypes = [] {
    qRegisterMetaType<DownloadProgress>();
    qRegisterMetaType<DownloadStatus>();
    return 0;
}();

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// What the worker and the owning thread share for one download.
struct Downloader::Shared {
    std::atomic<bool> stopRequested{false};
    std::thread worker;
    QElapsedTimer clock;

    QMutex mutex;
    DownloadProgress latest;      // guarded by mutex
    bool progressPending = false; // guarded by mutex: a delivery is already queued
};

// The worker's side of a download; a friend of Downloader so the callbacks reach its state.
struct DownloaderAccess {
    struct Transfer {
        Downloader* owner;
        Downloader::Shared* shared;
        CURL* curl = nullptr;
        int fd = -1;
        qint64 received = 0;
        qint64 announced = -2;      // -1: no length announced; -2: not read yet
        qint64 lastReportNs = 0;    // clock time of the last report
        qint64 lastReportBytes = 0; // bytes at the last report
        qint64 flushedBytes = 0;    // bytes whose write-back to disk has been started
        int writeErrno = 0;
    };
    static void run(Downloader* owner, Downloader::Shared* shared, QByteArray url, QString target);
    static CURLcode perform(Transfer& t, CURL* curl, char* message);
    // What the transfer came to, with the texts that say why it failed.
    static DownloadStatus judge(const Transfer& t, CURLcode rc, const char* message, const QString& address,
                                const QString& partName, QStringList& errors);
    // Moves a complete file to its place and removes anything else.
    static DownloadStatus keepOrRemove(DownloadStatus status, const QString& partName, const QString& target,
                                       QStringList& errors);
    static void report(Transfer& t, qint64 nowNs);
    static void maybeReport(Transfer& t);
    static size_t write(char* data, size_t size, size_t count, void* user);
    static int xferinfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

namespace {

// A progress report costs a lock and a queued call on the owner's thread; a 16 KB block at a time
// would be thousands for a book, so reports are spaced out. The last one is always sent.
constexpr qint64 kReportIntervalNs = 50'000'000;
constexpr qint64 kReportPercent = 1;

// The file is written back to disk while it arrives, a few megabytes at a time, so the final
// fsync (a book must be on disk before it is opened) has little left to wait for.
constexpr qint64 kWriteBackBytes = 8 * 1024 * 1024;

qint64 announcedLength(CURL* curl) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return -1;
    return qint64(length);
}

} // namespace

// The latest figures are kept and at most one delivery is queued at a time, so a fast transfer
// cannot flood the owner's event queue.
void DownloaderAccess::report(Transfer& t, qint64 nowNs) {
    if (t.announced == -2)
        t.announced = announcedLength(t.curl);
    t.lastReportNs = nowNs;
    t.lastReportBytes = t.received;
    const double seconds = double(nowNs) / 1e9;
    bool post = false;
    {
        QMutexLocker lock(&t.shared->mutex);
        t.shared->latest = DownloadProgress{t.received, t.announced,
                                            seconds > 0 ? double(t.received) / seconds : 0.0, seconds};
        if (!t.shared->progressPending)
            post = t.shared->progressPending = true;
    }
    if (post)
        QMetaObject::invokeMethod(t.owner, &Downloader::deliverProgress, Qt::QueuedConnection);
}

// At most one report per interval, and with a known length only after another percent of it.
void DownloaderAccess::maybeReport(Transfer& t) {
    const qint64 now = t.shared->clock.nsecsElapsed();
    if (now - t.lastReportNs < kReportIntervalNs)
        return;
    if (t.announced == -2)
        t.announced = announcedLength(t.curl);
    if (t.announced > 0 && (t.received - t.lastReportBytes) * 100 < t.announced * kReportPercent)
        return;
    report(t, now);
}

size_t DownloaderAccess::write(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.shared->stopRequested.load(std::memory_order_relaxed))
        return 0;
    const size_t bytes = size * count;
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(t.fd, data + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t.writeErrno = errno;
            return 0;
        }
        done += size_t(n);
    }
    t.received += qint64(bytes);
    if (t.received - t.flushedBytes >= kWriteBackBytes) {
        // Starts the write-back without waiting for it; a failure here only means the final fsync waits.
        ::sync_file_range(t.fd, t.flushedBytes, t.received - t.flushedBytes, SYNC_FILE_RANGE_WRITE);
        t.flushedBytes = t.received;
    }
    maybeReport(t);
    return bytes;
}

int DownloaderAccess::xferinfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->shared->stopRequested.load() ? 1 : 0;
}

CURLcode DownloaderAccess::perform(Transfer& t, CURL* curl, char* message) {
    t.curl = curl;
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DownloaderAccess::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &DownloaderAccess::xferinfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Larger reads than curl's 16 KB default: fewer callbacks and writes per book.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 128L * 1024L);
    return curl_easy_perform(curl);
}

DownloadStatus DownloaderAccess::judge(const Transfer& t, CURLcode rc, const char* message,
                                       const QString& address, const QString& partName, QStringList& errors) {
    // The bytes on the wire (before any decoding), to hold against the announced length.
    curl_off_t wireBytes = 0;
    if (t.curl && curl_easy_getinfo(t.curl, CURLINFO_SIZE_DOWNLOAD_T, &wireBytes) != CURLE_OK)
        wireBytes = 0;
    const qint64 announced = t.curl ? announcedLength(t.curl) : -1;
    curl_off_t connectedAt = 0;
    if (t.curl && curl_easy_getinfo(t.curl, CURLINFO_PRETRANSFER_TIME_T, &connectedAt) != CURLE_OK)
        connectedAt = 0;
    if (t.shared->stopRequested.load())
        return DownloadStatus::Stopped;
    if (rc == CURLE_OPERATION_TIMEDOUT && connectedAt > 0) {
        // Connected, then the server sent too little for too long.
        errors << QStringLiteral("Cannot download %1: the transfer was slower than %2 bytes per second "
                                 "for %3 seconds")
                      .arg(address)
                      .arg(timeouts().lowSpeedBytesPerSecond)
                      .arg(timeouts().lowSpeedSeconds);
        return DownloadStatus::Failed;
    }
    if (rc != CURLE_OK) {
        QString why = t.writeErrno
                          ? QStringLiteral("Cannot write %1: %2").arg(partName, systemError(t.writeErrno))
                      : message[0] ? QString::fromUtf8(message)
                                   : QString::fromUtf8(curl_easy_strerror(rc));
        errors << QStringLiteral("Cannot download %1: %2").arg(address, why);
        return DownloadStatus::Failed;
    }
    if (t.received == 0) {
        errors << QStringLiteral("The server sent no data for %1").arg(address);
        return DownloadStatus::Warnings;
    }
    if (announced >= 0 && qint64(wireBytes) != announced) {
        errors << QStringLiteral("Cannot download %1: %2 of the announced %3 bytes arrived")
                      .arg(address)
                      .arg(qint64(wireBytes))
                      .arg(announced);
        return DownloadStatus::Failed;
    }
    if (::fsync(t.fd) != 0) {
        // The file must be on disk before it is opened or run.
        errors << QStringLiteral("Cannot write %1: %2").arg(partName, systemError(errno));
        return DownloadStatus::Failed;
    }
    return DownloadStatus::Success;
}

DownloadStatus DownloaderAccess::keepOrRemove(DownloadStatus status, const QString& partName,
                                              const QString& target, QStringList& errors) {
    const QByteArray part = QFile::encodeName(partName);
    // rename() replaces a link at the target instead of writing through it.
    if (status == DownloadStatus::Success &&
        ::rename(part.constData(), QFile::encodeName(target).constData()) != 0) {
        status = DownloadStatus::Failed;
        errors << QStringLiteral("Cannot rename %1 to %2: %3").arg(partName, target, systemError(errno));
    }
    if (status != DownloadStatus::Success)
        ::unlink(part.constData());
    return status;
}

void DownloaderAccess::run(Downloader* owner, Downloader::Shared* shared, QByteArray url, QString target) {
    const QString partName = Downloader::partPath(target);
    Transfer t{owner, shared};
    QStringList errors;
    DownloadStatus status = DownloadStatus::Failed;

    t.fd = ::open(QFile::encodeName(partName).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (t.fd < 0) {
        errors << QStringLiteral("Cannot create %1: %2").arg(partName, systemError(errno));
    } else {
        CurlHandle handle = makeCurlHandle(url, TransferKind::Download);
        char message[CURL_ERROR_SIZE] = {};
        const CURLcode rc = handle ? perform(t, handle.get(), message) : CURLE_FAILED_INIT;
        status = judge(t, rc, message, QString::fromUtf8(url), partName, errors);
        if (t.curl)
            report(t, shared->clock.nsecsElapsed());
        ::close(t.fd);
        status = keepOrRemove(status, partName, target, errors);
    }
    if (status == DownloadStatus::Stopped)
        errors.clear();
    if (!errors.isEmpty())
        qCWarning(lcNet).noquote() << "download failed:" << errors.join(QLatin1String("; "));
    QMetaObject::invokeMethod(
        owner, [owner, status, errors] { owner->finish(status, errors); }, Qt::QueuedConnection);
}

Downloader::Downloader(QObject* parent) : QObject(parent) {
    (void)kMetaTypes;
}

Downloader::~Downloader() {
    if (shared_ && shared_->worker.joinable()) {
        shared_->stopRequested = true;
        shared_->worker.join();
    }
}

bool Downloader::start(const QUrl& url, const QString& targetPath) {
    if (busy_)
        return false;
    busy_ = true;
    shared_ = std::make_shared<Shared>();
    shared_->clock.start();
    // The file may be run or opened afterwards, so nothing but a verified https transfer is fetched.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        const QStringList errors{
            QStringLiteral("Only https addresses can be downloaded; refused: %1").arg(url.toString())};
        QMetaObject::invokeMethod(
            this, [this, errors] { finish(DownloadStatus::Failed, errors); }, Qt::QueuedConnection);
        return true;
    }
    shared_->worker = std::thread(&DownloaderAccess::run, this, shared_.get(), url.toEncoded(), targetPath);
    return true;
}

void Downloader::stop() {
    if (busy_ && shared_)
        shared_->stopRequested = true;
}

void Downloader::deliverProgress() {
    DownloadProgress p;
    {
        QMutexLocker lock(&shared_->mutex);
        p = shared_->latest;
        shared_->progressPending = false;
    }
    Q_EMIT progress(p);
}

void Downloader::finish(DownloadStatus status, const QStringList& errors) {
    // The worker posted this as its last act, so the join does not wait.
    if (shared_->worker.joinable())
        shared_->worker.join();
    Q_EMIT statusChanged(status, errors);
    busy_ = false;
    Q_EMIT completed();
}

} // namespace net
