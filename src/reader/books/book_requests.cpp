#include "books/book_requests.h"

#include "books/book_cache.h"
#include "books/book_file.h"
#include "books/form_download.h"
#include "books/reader_area.h"
#include "platform/folders.h"
#include "platform/logging.h"
#include "platform/tasks.h"
#include "service/post_request.h"
#include "store/user_store.h"

#include <QFile>
#include <QFileInfo>

BookRequests::BookRequests(Prompts& prompts, Database& db, const SignedInUser& user, const Folders& folders,
                           const QString& deviceId, ReaderArea& area, FormDownload& download, QObject* parent)
    : QObject(parent), prompts_(prompts), db_(db), user_(user), folders_(folders), deviceId_(deviceId),
      area_(area), download_(download) {
    connect(&download_, &FormDownload::bookDownloaded, this, &BookRequests::openBook, Qt::DirectConnection);
}

bool BookRequests::downloadBusy() const {
    // A kept copy still being checked is a request in progress too: a second one waits.
    return download_.isBusy() || checks_ > 0;
}

int BookRequests::OpenBookCount() const {
    return area_.OpenBookCount();
}

void BookRequests::bacaBuku(const QString& idkonten) {
    // The task gets copies: it never reads the tabs or the user from its thread.
    const QStringList openIds = area_.openBookIds();
    const QString userId = user_.UserId;
    const QString deviceId = deviceId_;
    Prompts* prompts = &prompts_;
    try {
        tasks::runThen(
            tasks::sharedPool(),
            [idkonten, openIds, userId, deviceId, prompts] {
                return ReadRequestTask(idkonten, openIds, userId, deviceId, *prompts);
            },
            this, [this](ReadRequestState state) { handleReadRequestDone(state); });
    } catch (const std::exception& e) {
        qCWarning(lcBooks) << "starting the read request failed:" << e.what();
        ShowMessageBox(prompts_, booktexts::kProgramError, booktexts::kError);
        if (download_.isVisible())
            download_.hide();
    }
}

void BookRequests::handleReadRequestDone(const ReadRequestState& state) {
    if (const std::optional<PendingBook> book = OnReadRequestDone(state, prompts_))
        openOrFetch(*book);
}

void BookRequests::openOrFetch(const PendingBook& book) {
    const QString path = bookPath(folders_.ContentFolder, book.fileName);
    if (!QFileInfo(path).isFile()) {
        fetch(book, path);
        return;
    }
    // The check runs in a child off the GUI thread: a hostile file can make the PDF library loop.
    ++checks_;
    tasks::runThen(
        tasks::questionPool(), [path] { return checkBook(path); }, this,
        [this, book, path](const BookCheck& check) {
            --checks_;
            if (check.result == BookCheck::Result::Readable) {
                openBook(book, path);
                return;
            }
            // A check that could not run says nothing of the copy: it stays for the next try.
            if (check.result == BookCheck::Result::NotChecked) {
                ShowMessageBox(prompts_, bookCheckFailure(check, path), QStringLiteral("Error"));
                return;
            }
            // A damaged copy (a disk fault, a copy cut by an old version) would fail to open for
            // ever: it goes, and the book is fetched again now.
            qCWarning(lcBooks) << "the kept copy of book" << book.bookId
                               << "does not open; fetching it again";
            QFile::remove(path);
            fetch(book, path);
        });
}

void BookRequests::fetch(const PendingBook& book, const QString& path) {
    // Overlapping requests: the window fetches one book at a time, and this one is not queued.
    if (download_.isBusy()) {
        ShowMessageBox(prompts_, booktexts::kPleaseWait, booktexts::kAttention);
        return;
    }
    if (!prepareBookDownload(db_, path, prompts_))
        return;
    download_.startDownload(book, path);
}

void BookRequests::openBook(const PendingBook& book, const QString& path) {
    // Requests that overlapped were checked against the tabs of their start; check again now.
    if (area_.openBookIds().contains(QString::number(book.bookId))) {
        ShowMessageBox(prompts_, booktexts::kReadingThisBook, booktexts::kAttention);
        return;
    }
    if (area_.OpenBookCount() >= 3) {
        ShowMessageBox(prompts_, booktexts::kTooManyBooks, booktexts::kAttention);
        return;
    }
    area_.prosesJQVFile(book, path);
}
