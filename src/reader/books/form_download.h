#pragma once

#include "net/downloader.h"
#include "records/pending_book.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class Prompts;
class QLabel;
class QProgressBar;

// The book download window: borderless, shown while a book file is fetched; Escape stops the
// download (a stalled server would otherwise hold every later book request). Each download
// carries the record of the book it fetches, so its completion opens that book and no other.
class FormDownload : public QWidget {
    Q_OBJECT
public:
    explicit FormDownload(Prompts& prompts, QWidget* parent = nullptr);
    ~FormDownload() override;

    // Shows the window and fetches the book's file from the service's book folder into bookPath
    // (through bookPath + ".part"). False, with nothing started, while another download runs.
    bool startDownload(const PendingBook& book, const QString& bookPath);
    // A download runs, or the check of a downloaded file has not answered yet.
    bool isBusy() const { return clDownLoader1->isBusy() || checking_; }

    // The transfer (stop() ends it with the Stopped status, as Escape does).
    net::Downloader* clDownLoader1 = nullptr;

Q_SIGNALS:
    // At the completion of a download that brought the whole file: open it. Connect directly.
    void bookDownloaded(const PendingBook& book, const QString& bookPath);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clDownLoader1Progress(const net::DownloadProgress& progress);
    void clDownLoader1StatusChanged(net::DownloadStatus status, const QStringList& errors);
    void clDownLoader1ProcessCompleted();

    Prompts& prompts_;
    // Object names Image1, Label1 and clProgressBarDC1.
    QLabel* logo_ = nullptr;
    QLabel* caption_ = nullptr;
    QProgressBar* clProgressBarDC1 = nullptr;
    struct Fetch {
        PendingBook book;
        QString path;
        bool complete = false;
    };
    void checkDownloaded(const Fetch& done);
    std::optional<Fetch> fetch_;
    bool checking_ = false;
};
