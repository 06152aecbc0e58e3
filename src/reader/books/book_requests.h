#pragma once

#include "books/book_request.h"
#include "portal/book_reader.h"

#include <QObject>

class FormDownload;
class ReaderArea;
struct ReaderContext;

// The book side of the portal's read requests: fetches each requested book's record on the
// shared pool, brings its file into the content folder (the cache and the download window) and
// opens it in a tab. Every request carries its own record to its tab; a request that needs the
// download window while another download runs is refused with the bridge's wait text.
class BookRequests : public QObject, public BookReader {
    Q_OBJECT
public:
    BookRequests(ReaderContext& ctx, ReaderArea& area, FormDownload& download, QObject* parent = nullptr);

    bool downloadBusy() const override;
    int OpenBookCount() const override;
    // Starts a read request for the book id exactly as the portal sent it.
    void bacaBuku(const QString& idkonten) override;

    // GUI thread: the request's end, after its task.
    void handleReadRequestDone(const ReadRequestState& state);

private:
    void openOrFetch(const PendingBook& book);
    void openBook(const PendingBook& book, const QString& path);

    ReaderContext& ctx_;
    ReaderArea& area_;
    FormDownload& download_;
};
