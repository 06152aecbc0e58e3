#include "books/book_requests.h"

#include "app/reader_context.h"
#include "books/book_cache.h"
#include "books/form_download.h"
#include "books/reader_area.h"
#include "platform/tasks.h"
#include "service/post_request.h"

#include <QFileInfo>

BookRequests::BookRequests(ReaderContext& ctx, ReaderArea& area, FormDownload& download, QObject* parent)
    : QObject(parent), ctx_(ctx), area_(area), download_(download) {
    connect(&download_, &FormDownload::bookDownloaded, this, &BookRequests::openBook, Qt::DirectConnection);
}

bool BookRequests::downloadBusy() const {
    return download_.isBusy();
}

int BookRequests::OpenBookCount() const {
    return area_.OpenBookCount();
}

void BookRequests::bacaBuku(const QString& idkonten) {
    // The task gets copies: it never reads the tabs or the user from its thread.
    const QStringList openIds = area_.openBookIds();
    const QString userId = ctx_.user.UserId;
    const QString deviceId = ctx_.DeviceId;
    Prompts* prompts = ctx_.prompts;
    try {
        tasks::runThen(
            tasks::sharedPool(),
            [idkonten, openIds, userId, deviceId, prompts] {
                return ReadRequestTask(idkonten, openIds, userId, deviceId, *prompts);
            },
            this, [this](ReadRequestState state) { handleReadRequestDone(state); });
    } catch (const std::exception&) {
        ShowMessageBox(*ctx_.prompts, booktexts::kProgramError, booktexts::kError);
        if (download_.isVisible())
            download_.hide();
    }
}

void BookRequests::handleReadRequestDone(const ReadRequestState& state) {
    if (const std::optional<PendingBook> book = OnReadRequestDone(state, *ctx_.prompts))
        openOrFetch(*book);
}

void BookRequests::openOrFetch(const PendingBook& book) {
    const QString path = bookPath(ctx_.folders.ContentFolder, book.nmfile);
    if (QFileInfo(path).isFile()) {
        openBook(book, path);
        return;
    }
    // Overlapping requests: the window fetches one book at a time, and this one is not queued.
    if (download_.isBusy()) {
        ShowMessageBox(*ctx_.prompts, booktexts::kPleaseWait, booktexts::kAttention);
        return;
    }
    if (!prepareBookDownload(ctx_.UniCon, path, *ctx_.prompts))
        return;
    download_.startDownload(book, path);
}

void BookRequests::openBook(const PendingBook& book, const QString& path) {
    // Requests that overlapped were checked against the tabs of their start; check again now.
    if (area_.openBookIds().contains(QString::number(book.idbuku))) {
        ShowMessageBox(*ctx_.prompts, booktexts::kReadingThisBook, booktexts::kAttention);
        return;
    }
    if (area_.OpenBookCount() >= 3) {
        ShowMessageBox(*ctx_.prompts, booktexts::kTooManyBooks, booktexts::kAttention);
        return;
    }
    area_.prosesJQVFile(book, path);
}
