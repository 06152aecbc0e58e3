#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <stop_token>

namespace pageindex {

struct BuildOptions {
    // The helper program that reads the pages; empty: the one beside the reader.
    QString helper;
    // Extraction threads, each with its own document; 0: one per core.
    int threads = 0;
    // The reading is stopped when no page comes for this long (a page the PDF library loops on).
    std::chrono::milliseconds stallLimit{20000};
    // A write transaction holds at most this many pages, so the write lock that the GUI thread's
    // paint-time statements may wait for is never held long.
    int batchPages = 400;
    // Pages ready for this long are written even when the batch is not full, so a search during
    // the build finds them and the bar moves.
    std::chrono::milliseconds batchTime{100};
    // At most one progress report this often; the last page is always reported.
    std::chrono::milliseconds progressInterval{40};
};

struct BuildCallbacks {
    // The document is loaded and the build begins (0 for a document without pages).
    std::function<void(int pageCount)> started;
    // This many pages are stored.
    std::function<void(int pagesStored)> progress;
};

struct BuildResult {
    enum class Status {
        Complete,       // every page is stored (none for a document without pages)
        AlreadyIndexed, // another build finished the book meanwhile; nothing was done
        Failed,         // nothing of the book is stored
        Cancelled,      // stopped from outside; nothing of the book is stored
    };
    Status status = Status::Failed;
    int pageCount = 0;
    QString error;             // why it failed, for the log
    bool childCrashed = false; // the helper reading the pages died of a fault of its own
};

// Builds the page-text index of one book: the texts of its pages go into `_page` in the order the
// helper reads them, all or nothing as far as a later isBookIndexed() is concerned; a book without
// pages gets one empty row for page 0, so it is built once. The pages are read by the helper
// program in a child process on `options.threads` threads; the calling thread is the one writer. Returns when
// the build has ended, at once after a stop (the child is killed). The callbacks run on the calling thread.
BuildResult buildIndex(const QString& databaseFile, const QString& bookId, const QString& pdfPath,
                       const BuildOptions& options, const BuildCallbacks& callbacks,
                       std::stop_token stop = {});

} // namespace pageindex
