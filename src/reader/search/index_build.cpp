#include "search/index_build.h"

#include "platform/bounded_child.h"
#include "platform/logging.h"
#include "search/page_feed.h"
#include "search/page_store.h"
#include "store/database.h"

#include <algorithm>
#include <csignal>
#include <optional>
#include <utility>
#include <vector>

namespace pageindex {

namespace {

using Clock = std::chrono::steady_clock;

void insertPages(Statement& insert, const QString& bookId,
                 const std::vector<std::pair<int, QString>>& pages) {
    for (const auto& [n, text] : pages) {
        insert.reset();
        insert.bind(0, bookId).bind(1, n).bind(2, text);
        insert.exec();
    }
}

BuildResult failed(int pageCount, const QString& why) {
    return {BuildResult::Status::Failed, pageCount, why};
}

// The page texts as the helper program reads them in a child process: a book that makes the PDF
// library loop, blow up or crash costs that child, which is killed, and never the reader.
class PageReading {
public:
    // Throws when the helper cannot be started.
    PageReading(const QString& pdfPath, const BuildOptions& options, std::stop_token stop)
        : child_(options.helper.isEmpty() ? indexTextProgram() : options.helper,
                 QStringList{pdfPath, QString::number(options.threads)}),
          killOnStop_(stop, [this] { child_.kill(); }), stallLimit_(options.stallLimit),
          stalled_(Clock::now() + stallLimit_) {}

    // The book's page count; Done, or why it did not come (see failure()).
    BoundedChild::Read header(int& pageCount) {
        BoundedChild::Read read = BoundedChild::Read::TimedOut;
        while (read == BoundedChild::Read::TimedOut && Clock::now() < stalled_)
            read = feed_.header(pageCount, std::min(stalled_, Clock::now() + std::chrono::milliseconds(50)));
        return read;
    }

    // The next page, waiting until `deadline` at most; TimedOut also once the helper has handed
    // over nothing for the stall limit, which stalled() then tells.
    BoundedChild::Read next(int& page, QString& text, Clock::time_point deadline) {
        const BoundedChild::Read read = feed_.next(page, text, std::min(deadline, stalled_));
        if (read == BoundedChild::Read::Done)
            stalled_ = Clock::now() + stallLimit_;
        return read;
    }
    bool stalled() const { return Clock::now() >= stalled_; }

    // Why the reading ended early after `read`, for the log; kills a stalled child.
    QString failure(BoundedChild::Read read) {
        if (read == BoundedChild::Read::TimedOut) {
            child_.kill();
            return QStringLiteral("no page text for %1 ms, the reading was stopped").arg(stallLimit_.count());
        }
        const BoundedChild::Exit exit = child_.finish(Clock::now() + std::chrono::seconds(1));
        crashed_ = !exit.normal && (exit.code == SIGSEGV || exit.code == SIGABRT || exit.code == SIGBUS ||
                                    exit.code == SIGFPE || exit.code == SIGILL);
        return QStringLiteral("the page reading ended early, ") + exit.describe();
    }
    // The child died of a fault of its own (see failure()).
    bool crashed() const { return crashed_; }

    void finish() { child_.finish(Clock::now() + std::chrono::seconds(2)); }
    void kill() {
        child_.kill();
        child_.finish(Clock::now());
    }

private:
    BoundedChild child_;
    const std::stop_callback<std::function<void()>> killOnStop_;
    PageFeedReader feed_{child_};
    const std::chrono::milliseconds stallLimit_;
    // The child is killed when it hands over nothing for stallLimit_: one page that never ends.
    Clock::time_point stalled_;
    bool crashed_ = false;
};

// How a build's writing ended: every page stored, or why not (nothing after a stop).
struct Stored {
    bool complete = false;
    QString why;
};

// The writer: pages go in as they come, a batch per short transaction; the marker that keeps the
// rows from counting goes in the same transaction as the last page.
Stored storePages(Database& db, PageReading& reading, const QString& bookId, int pageCount,
                  const BuildOptions& options, const BuildCallbacks& callbacks, std::stop_token stop) {
    Statement insert = db.prepare(QString::fromUtf8(kInsertSql));
    if (pageCount == 0) {
        // A book without pages is indexed once, as empty: one row that no search text matches.
        Transaction t(db);
        insertPages(insert, bookId, {{0, QString()}});
        endBuild(db, bookId);
        t.commit();
        return {true, {}};
    }
    std::vector<std::pair<int, QString>> batch;
    Clock::time_point batchStart;
    std::optional<Clock::time_point> lastReport;
    int stored = 0;
    // Which pages came: each must come once, and the build is complete when all have. It grows
    // with the pages that come, never with the count a book claims.
    std::vector<bool> came;
    int received = 0;
    int page = 0;
    QString text;
    while (!stop.stop_requested()) {
        // Wake now and then to write a batch that waits and to notice a stop or a stall.
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(50);
        if (!batch.empty())
            deadline = std::min(deadline, batchStart + options.batchTime);
        const BoundedChild::Read read = reading.next(page, text, deadline);
        if (read == BoundedChild::Read::Ended || (read == BoundedChild::Read::TimedOut && reading.stalled()))
            return {false, reading.failure(read)};
        const Clock::time_point now = Clock::now();
        if (read == BoundedChild::Read::Done) {
            const auto index = static_cast<std::size_t>(page);
            if (page >= 1 && page <= pageCount && index >= came.size())
                came.resize(index + 1);
            if (page < 1 || page > pageCount || came[index])
                return {false, QStringLiteral("page %1 came twice or is not in the book of %2 pages")
                                   .arg(page)
                                   .arg(pageCount)};
            came[index] = true;
            ++received;
            if (batch.empty())
                batchStart = now;
            batch.emplace_back(page, std::move(text));
            text = QString();
        }
        const bool last = received == pageCount;
        if (batch.empty() || (!last && static_cast<int>(batch.size()) < options.batchPages &&
                              now - batchStart < options.batchTime))
            continue;
        Transaction t(db);
        insertPages(insert, bookId, batch);
        if (last)
            endBuild(db, bookId);
        t.commit();
        stored += static_cast<int>(batch.size());
        batch.clear();
        if (callbacks.progress &&
            (last || !lastReport || Clock::now() - *lastReport >= options.progressInterval)) {
            callbacks.progress(stored);
            lastReport = Clock::now();
        }
        if (last)
            return {true, {}};
    }
    return {};
}

BuildResult buildOnce(const QString& databaseFile, const QString& bookId, const QString& pdfPath,
                      const BuildOptions& options, const BuildCallbacks& callbacks, std::stop_token stop) {
    std::optional<PageReading> reading;
    try {
        reading.emplace(pdfPath, options, stop);
    } catch (const std::exception& e) {
        return failed(0, QString::fromStdString(e.what()));
    }
    int pageCount = 0;
    if (const BoundedChild::Read read = reading->header(pageCount); read != BoundedChild::Read::Done) {
        if (stop.stop_requested())
            return {BuildResult::Status::Cancelled, 0, {}};
        BuildResult r = failed(0, reading->failure(read));
        r.childCrashed = reading->crashed();
        return r;
    }

    Database db;
    try {
        db = Database::open(databaseFile);
        if (!beginBuild(db, bookId))
            return {BuildResult::Status::AlreadyIndexed, pageCount, {}};
    } catch (const std::exception& e) {
        return failed(pageCount, QString::fromStdString(e.what()));
    }
    if (callbacks.started)
        callbacks.started(pageCount);

    Stored stored;
    try {
        stored = storePages(db, *reading, bookId, pageCount, options, callbacks, stop);
    } catch (const std::exception& e) {
        stored.why = QString::fromStdString(e.what());
    }
    if (stored.complete) {
        reading->finish();
        return {BuildResult::Status::Complete, pageCount, {}};
    }
    QString error = stored.why;
    reading->kill();
    try {
        discardBuild(db, bookId);
    } catch (const std::exception& e) {
        // The marker stays then, so the book still counts as unindexed and is built again.
        error += QStringLiteral("; dropping the partial rows failed: ") + QString::fromStdString(e.what());
    }
    if (stop.stop_requested())
        return {BuildResult::Status::Cancelled, pageCount, {}};
    BuildResult r = failed(pageCount, error);
    r.childCrashed = reading->crashed();
    return r;
}

} // namespace

BuildResult buildIndex(const QString& databaseFile, const QString& bookId, const QString& pdfPath,
                       const BuildOptions& options, const BuildCallbacks& callbacks, std::stop_token stop) {
    BuildResult r = buildOnce(databaseFile, bookId, pdfPath, options, callbacks, stop);
    // The library very rarely crashes while several threads read one book; one thread reads it
    // again before the book counts as unreadable (a hostile book fails the same way once more).
    if (r.status == BuildResult::Status::Failed && r.childCrashed && options.threads != 1 &&
        !stop.stop_requested()) {
        qCWarning(lcSearch).noquote() << "index build of book" << bookId << "crashed (" << r.error
                                      << "); reading it again on one thread";
        BuildOptions single = options;
        single.threads = 1;
        r = buildOnce(databaseFile, bookId, pdfPath, single, callbacks, stop);
    }
    return r;
}

} // namespace pageindex
