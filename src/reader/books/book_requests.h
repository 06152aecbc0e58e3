#pragma once

#include "books/book_request.h"
#include "portal/book_reader.h"

#include <QObject>

class FormDownload;
class ReaderArea;
class Database;
class Prompts;
struct Folders;
struct SignedInUser;

// The book side of the portal's read requests: fetches each requested book's record on the
// shared pool, brings its file into the content folder (the cache and the download window) and
// opens it in a tab. Every request carries its own record to its tab; a request that needs the
// download window while another download runs is refused with the bridge's wait text.
class BookRequests : public QObject, public BookReader {
    Q_OBJECT
public:
    // The folders and device id are read when a request starts (start-up fills them).
    BookRequests(Prompts& prompts, Database& db, const SignedInUser& user, const Folders& folders,
                 const QString& deviceId, ReaderArea& area, FormDownload& download,
                 QObject* parent = nullptr);

    bool downloadBusy() const override;
    // The check of a kept book file has not answered yet.
    bool isChecking() const { return checks_ > 0; }
    int OpenBookCount() const override;
    // Starts a read request for the book id exactly as the portal sent it.
    void bacaBuku(const QString& idkonten) override;

    // GUI thread: the request's end, after its task.
    void handleReadRequestDone(const ReadRequestState& state);

private:
    void openOrFetch(const PendingBook& book);
    void fetch(const PendingBook& book, const QString& path);
    void openBook(const PendingBook& book, const QString& path);

    Prompts& prompts_;
    Database& db_;
    const SignedInUser& user_;
    const Folders& folders_;
    const QString& deviceId_;
    ReaderArea& area_;
    FormDownload& download_;
    int checks_ = 0;
};
