#include "books/form_download.h"

#include "books/book_file.h"
#include "books/book_request.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "platform/tasks.h"
#include "service/post_request.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

FormDownload::FormDownload(Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), prompts_(prompts) {
    setObjectName(QStringLiteral("FormDownload"));
    setFixedSize(631, 64);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("Image1"));
    logo_->setGeometry(10, 15, 87, 32);
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setPixmap(QPixmap(QStringLiteral(":/images/logo"))
                         .scaled(87, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    caption_ = new QLabel(QStringLiteral("Mengambil Buku....."), this);
    caption_->setObjectName(QStringLiteral("Label1"));
    caption_->move(121, 12);
    QPalette white = caption_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption_->setPalette(white);
    caption_->adjustSize();

    clProgressBarDC1 = new QProgressBar(this);
    clProgressBarDC1->setObjectName(QStringLiteral("clProgressBarDC1"));
    clProgressBarDC1->setGeometry(120, 30, 497, 17);
    clProgressBarDC1->setRange(0, 100);
    clProgressBarDC1->setValue(0);
    clProgressBarDC1->setTextVisible(false);

    clDownLoader1 = new net::Downloader(this);
    connect(clDownLoader1, &net::Downloader::progress, this, &FormDownload::clDownLoader1Progress);
    connect(clDownLoader1, &net::Downloader::statusChanged, this, &FormDownload::clDownLoader1StatusChanged);
    connect(clDownLoader1, &net::Downloader::completed, this, &FormDownload::clDownLoader1ProcessCompleted);
}

FormDownload::~FormDownload() {
    // A download stopped by the window's end opens nothing.
    clDownLoader1->disconnect(this);
}

bool FormDownload::startDownload(const PendingBook& book, const QString& bookPath) {
    if (clDownLoader1->isBusy())
        return false;
    fetch_ = Fetch{book, bookPath, false};
    clProgressBarDC1->setRange(0, 100);
    clProgressBarDC1->setValue(0);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    show();
    raise();
    // The keyboard goes here so that Escape reaches the window at once.
    activateWindow();
    clDownLoader1->start(bookDownloadUrl(book.fileName), bookPath);
    return true;
}

void FormDownload::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && clDownLoader1->isBusy()) {
        clDownLoader1->stop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormDownload::clDownLoader1Progress(const net::DownloadProgress& progress) {
    if (progress.total > 0) {
        clProgressBarDC1->setRange(0, 100);
        clProgressBarDC1->setValue(
            static_cast<int>(qBound(qint64{0}, progress.received * 100 / progress.total, qint64{100})));
    } else {
        // Without an announced size the bar can only show that something is happening.
        clProgressBarDC1->setRange(0, 0);
    }
}

void FormDownload::clDownLoader1StatusChanged(net::DownloadStatus status, const QStringList& errors) {
    switch (status) {
    case net::DownloadStatus::Success:
        // Checked at the completion: a server that closes early without announcing a length gives
        // a "successful" transfer of part of a book.
        if (fetch_)
            fetch_->complete = true;
        break;
    case net::DownloadStatus::Failed:
        qCWarning(lcBooks).noquote() << "book download failed:" << errors.join(QLatin1String("; "));
        ShowMessageBox(prompts_, errors.join(QLatin1Char('\n')), QStringLiteral("Error"));
        break;
    case net::DownloadStatus::Warnings:
        ShowMessageBox(prompts_, QStringLiteral("Process completed with some warnings"),
                       QStringLiteral("Message"));
        break;
    case net::DownloadStatus::Stopped:
        ShowMessageBox(prompts_, QStringLiteral("Process stopped"), QStringLiteral("Message"));
        break;
    }
    hide();
}

void FormDownload::clDownLoader1ProcessCompleted() {
    std::optional<Fetch> done = std::move(fetch_);
    fetch_.reset();
    hide();
    // Only a download that brought the whole file opens it; the downloader keeps nothing else.
    if (done && done->complete && QFileInfo(done->path).isFile())
        checkDownloaded(*done);
}

void FormDownload::checkDownloaded(const Fetch& done) {
    // Only a file the PDF library opens counts as the book. The check runs in a child off the GUI
    // thread, as a hostile file can make the library loop; the window stays busy until it answers.
    checking_ = true;
    tasks::runThen(
        tasks::questionPool(), [path = done.path] { return checkBook(path); }, this,
        [this, done](const BookCheck& check) {
            checking_ = false;
            if (check.result == BookCheck::Result::Readable) {
                Q_EMIT bookDownloaded(done.book, done.path);
                return;
            }
            // A check that could not run says nothing of the file: it stays, to be checked at the next
            // opening.
            if (check.result != BookCheck::Result::NotChecked) {
                QFile::remove(done.path);
                qCWarning(lcBooks) << "downloaded book file" << done.path << "removed:" << check.why;
            }
            ShowMessageBox(prompts_, bookCheckFailure(check, done.path), QStringLiteral("Error"));
        });
}
