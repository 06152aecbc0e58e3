#pragma once

#include "books/book_hooks.h"
#include "search/index_build.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <deque>
#include <optional>
#include <stop_token>

class Database;
class Prompts;

// The page-text index of the books as they open: answers whether a book is indexed and builds
// the index of one that is not, off the GUI thread. Builds follow one another: a build asked for
// while one runs waits in a queue (never on the GUI thread) and starts when it has ended. A build
// that fails, is stopped or is killed leaves its book unindexed, so the next opening builds it
// again. GUI thread only; the signals drive the indexing strip.
class PageIndexer : public QObject, public IndexHooks {
    Q_OBJECT
public:
    // guiConnection: the GUI thread's connection, for the index check. databaseFile: the same
    // database, which each build opens a connection of its own to.
    PageIndexer(Prompts& prompts, Database& guiConnection, QString databaseFile, QObject* parent = nullptr);
    // Stops the running build (its book stays unindexed) and drops the waiting ones.
    ~PageIndexer() override;

    // True when the book's index is complete. A failure shows "[E041] - Error Loading Page Index"
    // and answers false.
    bool IsBookIndexed(const QString& bookId) override;
    // Queues a build of the book from the file unless the book is indexed or already building or
    // waiting. Returns at once.
    void IndexingPage(const QString& bookId, const QString& filePath) override;

    // A build runs or waits.
    bool isBusy() const { return running_.has_value() || !waiting_.empty(); }
    void setBuildOptions(const pageindex::BuildOptions& options) { options_ = options; }

Q_SIGNALS:
    // A build has loaded its book and begins: the bar's range is 0 to pageCount, its position 0.
    void indexingStarted(int pageCount);
    // Pages 1 to pagesDone of the running build are stored; a few dozen a second at most.
    void indexingProgress(int pagesDone);
    // A build has ended, whether complete, failed (after its warning) or with nothing to do.
    void indexingFinished();

private:
    struct Job {
        QString bookId;
        QString filePath;
    };
    void startNext();
    void OnIndexDone(const Job& job, const pageindex::BuildResult& result);

    Prompts& prompts_;
    Database& db_;
    QString databaseFile_;
    pageindex::BuildOptions options_;
    std::optional<Job> running_;
    std::deque<Job> waiting_;
    std::stop_source stop_;
    // One build at a time; its extraction threads are its own.
    QThreadPool pool_;
};
