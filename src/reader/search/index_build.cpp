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

} // namespace

namespace {

BuildResult buildOnce(const QString& databaseFile, const QString& bookId, const QString& pdfPath,
                      const BuildOptions& options, const BuildCallbacks& callbacks, std::stop_token stop) {
    // The pages are read by the helper program: a book that makes the PDF library loop, blow up or
    // crash costs that child, which is killed, and never the reader.
    std::optional<BoundedChild> child;
    try {
        child.emplace(options.helper.isEmpty() ? indexTextProgram() : options.helper,
                      QStringList{pdfPath, QString::number(options.threads)});
    } catch (const std::exception& e) {
        return failed(0, QString::fromStdString(e.what()));
    }
    const std::stop_callback killOnStop(stop, [&] { child->kill(); });
    PageFeedReader feed(*child);
    bool crashed = false;
    // The child is killed when it hands over nothing for this long: one page that never ends.
    Clock::time_point stalled = Clock::now() + options.stallLimit;
    const auto why = [&](BoundedChild::Read read) {
        if (read == BoundedChild::Read::TimedOut) {
            child->kill();
            return QStringLiteral("no page text for %1 ms, the reading was stopped")
                .arg(options.stallLimit.count());
        }
        const BoundedChild::Exit exit = child->finish(Clock::now() + std::chrono::seconds(1));
        crashed = !exit.normal && (exit.code == SIGSEGV || exit.code == SIGABRT || exit.code == SIGBUS ||
                                   exit.code == SIGFPE || exit.code == SIGILL);
        return QStringLiteral("the page reading ended early, ") + exit.describe();
    };

    int pageCount = 0;
    BoundedChild::Read read = BoundedChild::Read::TimedOut;
    while (read == BoundedChild::Read::TimedOut && Clock::now() < stalled)
        read = feed.header(pageCount, std::min(stalled, Clock::now() + std::chrono::milliseconds(50)));
    if (read != BoundedChild::Read::Done) {
        if (stop.stop_requested())
            return {BuildResult::Status::Cancelled, 0, {}};
        BuildResult r = failed(0, why(read));
        r.childCrashed = crashed;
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

    // The writer: pages go in as they come, a batch per short transaction; the marker that keeps
    // the rows from counting goes in the same transaction as the last page.
    QString error;
    bool complete = false;
    try {
        Statement insert = db.prepare(QString::fromUtf8(kInsertSql));
        std::vector<std::pair<int, QString>> batch;
        Clock::time_point batchStart;
        std::optional<Clock::time_point> lastReport;
        int stored = 0;
        if (pageCount == 0) {
            // A book without pages is indexed once, as empty: one row that no search text matches.
            Transaction t(db);
            insertPages(insert, bookId, {{0, QString()}});
            endBuild(db, bookId);
            t.commit();
            complete = true;
        }
        // Which pages came: each must come once, and the build is complete when all have. It grows
        // with the pages that come, never with the count a book claims.
        std::vector<bool> came;
        int received = 0;
        int page = 0;
        QString text;
        while (!complete && !stop.stop_requested()) {
            // Wake now and then to write a batch that waits and to notice a stop or a stall.
            Clock::time_point deadline = std::min(stalled, Clock::now() + std::chrono::milliseconds(50));
            if (!batch.empty())
                deadline = std::min(deadline, batchStart + options.batchTime);
            read = feed.next(page, text, deadline);
            const Clock::time_point now = Clock::now();
            if (read == BoundedChild::Read::Ended ||
                (read == BoundedChild::Read::TimedOut && now >= stalled)) {
                error = why(read);
                break;
            }
            if (read == BoundedChild::Read::Done) {
                const auto index = static_cast<std::size_t>(page);
                if (page >= 1 && page <= pageCount && index >= came.size())
                    came.resize(index + 1);
                if (page < 1 || page > pageCount || came[index]) {
                    error = QStringLiteral("page %1 came twice or is not in the book of %2 pages")
                                .arg(page)
                                .arg(pageCount);
                    break;
                }
                came[index] = true;
                ++received;
                stalled = now + options.stallLimit;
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
            complete = last;
            if (callbacks.progress &&
                (last || !lastReport || Clock::now() - *lastReport >= options.progressInterval)) {
                callbacks.progress(stored);
                lastReport = Clock::now();
            }
        }
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    }

    if (complete) {
        child->finish(Clock::now() + std::chrono::seconds(2));
        return {BuildResult::Status::Complete, pageCount, {}};
    }
    child->kill();
    child->finish(Clock::now());
    try {
        discardBuild(db, bookId);
    } catch (const std::exception& e) {
        // The marker stays then, so the book still counts as unindexed and is built again.
        error += QStringLiteral("; dropping the partial rows failed: ") + QString::fromStdString(e.what());
    }
    if (stop.stop_requested())
        return {BuildResult::Status::Cancelled, pageCount, {}};
    BuildResult r = failed(pageCount, error);
    r.childCrashed = crashed;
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
