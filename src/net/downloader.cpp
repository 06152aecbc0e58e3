#include "net/downloader.h"

#include "net/curl_handle.h"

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
        int writeErrno = 0;
    };
    static void run(Downloader* owner, Downloader::Shared* shared, QByteArray url, QString target);
    static void report(Transfer& t);
    static size_t write(char* data, size_t size, size_t count, void* user);
    static int xferinfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

// The latest figures are kept and at most one delivery is queued at a time, so a fast transfer
// cannot flood the owner's event queue.
void DownloaderAccess::report(Transfer& t) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        length = -1;
    const double seconds = double(t.shared->clock.nsecsElapsed()) / 1e9;
    bool post = false;
    {
        QMutexLocker lock(&t.shared->mutex);
        t.shared->latest = DownloadProgress{t.received, length >= 0 ? qint64(length) : -1,
                                            seconds > 0 ? double(t.received) / seconds : 0.0, seconds};
        if (!t.shared->progressPending)
            post = t.shared->progressPending = true;
    }
    if (post)
        QMetaObject::invokeMethod(t.owner, &Downloader::deliverProgress, Qt::QueuedConnection);
}

size_t DownloaderAccess::write(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.shared->stopRequested.load())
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
    report(t);
    return bytes;
}

int DownloaderAccess::xferinfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->shared->stopRequested.load() ? 1 : 0;
}

void DownloaderAccess::run(Downloader* owner, Downloader::Shared* shared, QByteArray url, QString target) {
    const QString partName = Downloader::partPath(target);
    const QByteArray part = QFile::encodeName(partName);
    Transfer t{owner, shared};
    QStringList errors;
    DownloadStatus status = DownloadStatus::Failed;

    t.fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (t.fd < 0) {
        errors << QStringLiteral("Cannot create %1: %2").arg(partName, systemError(errno));
    } else {
        CurlHandle handle = makeCurlHandle(url, TransferKind::Download);
        CURLcode rc = CURLE_FAILED_INIT;
        char message[CURL_ERROR_SIZE] = {};
        if (handle) {
            t.curl = handle.get();
            curl_easy_setopt(t.curl, CURLOPT_FAILONERROR, 1L);
            curl_easy_setopt(t.curl, CURLOPT_ERRORBUFFER, message);
            curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, &DownloaderAccess::write);
            curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
            curl_easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, &DownloaderAccess::xferinfo);
            curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &t);
            curl_easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
            rc = curl_easy_perform(t.curl);
        }
        if (shared->stopRequested.load()) {
            status = DownloadStatus::Stopped;
        } else if (rc != CURLE_OK) {
            QString why = t.writeErrno ? QStringLiteral("Cannot write %1: %2").arg(partName, systemError(t.writeErrno))
                          : message[0] ? QString::fromUtf8(message)
                                        : QString::fromUtf8(curl_easy_strerror(rc));
            errors << QStringLiteral("Cannot download %1: %2").arg(QString::fromUtf8(url), why);
        } else if (t.received == 0) {
            status = DownloadStatus::Warnings;
            errors << QStringLiteral("The server sent no data for %1").arg(QString::fromUtf8(url));
        } else if (::fsync(t.fd) != 0) {
            errors << QStringLiteral("Cannot write %1: %2").arg(partName, systemError(errno));
        } else {
            status = DownloadStatus::Success;
        }
        if (t.curl)
            report(t);
        ::close(t.fd);
        // rename() replaces a link at the target instead of writing through it.
        if (status == DownloadStatus::Success &&
            ::rename(part.constData(), QFile::encodeName(target).constData()) != 0) {
            status = DownloadStatus::Failed;
            errors << QStringLiteral("Cannot rename %1 to %2: %3").arg(partName, target, systemError(errno));
        }
        if (status != DownloadStatus::Success)
            ::unlink(part.constData());
    }
    if (status == DownloadStatus::Stopped)
        errors.clear();
    QMetaObject::invokeMethod(owner, [owner, status, errors] { owner->finish(status, errors); }, Qt::QueuedConnection);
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
        QMetaObject::invokeMethod(this, [this, errors] { finish(DownloadStatus::Failed, errors); }, Qt::QueuedConnection);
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
    emit progress(p);
}

void Downloader::finish(DownloadStatus status, const QStringList& errors) {
    // The worker posted this as its last act, so the join does not wait.
    if (shared_->worker.joinable())
        shared_->worker.join();
    emit statusChanged(status, errors);
    busy_ = false;
    emit completed();
}

} // namespace net
