#include "search/index_build.h"

#include "search/page_extractor.h"
#include "search/page_store.h"
#include "search/page_text.h"
#include "store/database.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace pageindex {

namespace {

using Clock = std::chrono::steady_clock;

// Extracted pages wait here until the writer takes them in page order.
class PageQueue {
public:
    PageQueue(int pageCount, int window) : pageCount_(pageCount), window_(window) {}

    // The next page to extract, or 0 when there is none left or the build ends.
    int claim() {
        const int n = next_.fetch_add(1) + 1;
        if (n > pageCount_)
            return 0;
        std::unique_lock lock(mutex_);
        // A page far ahead of the writer waits, so a slow page early on cannot make the others
        // pile up the whole book in memory.
        cv_.wait(lock, [&] { return ended_ || n < taken_ + window_; });
        return ended_ ? 0 : n;
    }

    void put(int n, QString text) {
        {
            const std::lock_guard lock(mutex_);
            ready_.emplace(n, std::move(text));
        }
        cv_.notify_all();
    }

    void fail(const QString& why) {
        {
            const std::lock_guard lock(mutex_);
            if (error_.isEmpty())
                error_ = why;
            ended_ = true;
        }
        cv_.notify_all();
    }

    void end() {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        cv_.notify_all();
    }

    // Moves up to `limit` pages that continue the sequence taken so far into out, waiting until
    // `deadline` for the next one. False once the build has ended early (failure or stop).
    bool takeInOrder(std::vector<std::pair<int, QString>>& out, int limit, Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        cv_.wait_until(lock, deadline, [&] { return ended_ || ready_.contains(taken_ + 1); });
        if (ended_)
            return false;
        bool took = false;
        for (auto it = ready_.find(taken_ + 1); limit > 0 && it != ready_.end();
             it = ready_.find(taken_ + 1), --limit) {
            out.emplace_back(it->first, std::move(it->second));
            ready_.erase(it);
            ++taken_;
            took = true;
        }
        lock.unlock();
        if (took)
            cv_.notify_all();
        return true;
    }

    int taken() const {
        const std::lock_guard lock(mutex_);
        return taken_;
    }
    QString error() const {
        const std::lock_guard lock(mutex_);
        return error_;
    }

private:
    const int pageCount_;
    const int window_;
    std::atomic<int> next_{0};
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<int, QString> ready_;
    int taken_ = 0;
    bool ended_ = false;
    QString error_;
};

void extractPages(PageExtractor& extractor, PageQueue& queue, const std::stop_token& stop) {
    try {
        while (const int n = queue.claim()) {
            if (stop.stop_requested()) {
                queue.end();
                return;
            }
            queue.put(n, storedPageText(extractor.pageText(n)));
        }
    } catch (const std::exception& e) {
        queue.fail(QString::fromStdString(e.what()));
    }
}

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

BuildResult buildIndex(const QString& databaseFile, const QString& bookId, const QString& pdfPath,
                       const BuildOptions& options, const BuildCallbacks& callbacks, std::stop_token stop) {
    std::unique_ptr<PageExtractor> first;
    try {
        first = std::make_unique<PageExtractor>(pdfPath);
    } catch (const std::exception& e) {
        // Nothing was written: a book whose file cannot be read stays unindexed.
        return failed(0, QString::fromStdString(e.what()));
    }
    const int pageCount = first->pageCount();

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

    const int threads = std::clamp(options.threads > 0 ? options.threads : QThread::idealThreadCount(), 1,
                                   std::max(pageCount, 1));
    PageQueue queue(pageCount, std::max(options.batchPages, 1) * 2 + threads * 4);
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    if (pageCount > 0) {
        workers.emplace_back([&, extractor = std::move(first)] { extractPages(*extractor, queue, stop); });
        for (int i = 1; i < threads; ++i)
            workers.emplace_back([&] {
                try {
                    PageExtractor extractor(pdfPath);
                    extractPages(extractor, queue, stop);
                } catch (const std::exception& e) {
                    queue.fail(QString::fromStdString(e.what()));
                }
            });
    }

    // The writer: pages go in page order, a batch per short transaction; the marker that keeps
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
            endBuild(db, bookId);
            complete = true;
        }
        while (!complete && !stop.stop_requested()) {
            // Wake now and then to notice a stop even while a slow page holds up the order.
            Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(50);
            if (!batch.empty())
                deadline = std::min(deadline, batchStart + options.batchTime);
            const bool wasEmpty = batch.empty();
            const int room = std::max(options.batchPages, 1) - static_cast<int>(batch.size());
            if (!queue.takeInOrder(batch, room, deadline))
                break;
            if (batch.empty())
                continue;
            const Clock::time_point now = Clock::now();
            if (wasEmpty)
                batchStart = now;
            const bool last = queue.taken() == pageCount;
            if (!last && static_cast<int>(batch.size()) < options.batchPages &&
                now - batchStart < options.batchTime)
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
    queue.end();
    workers.clear(); // joins

    if (complete)
        return {BuildResult::Status::Complete, pageCount, {}};
    if (error.isEmpty())
        error = queue.error();
    try {
        discardBuild(db, bookId);
    } catch (const std::exception& e) {
        // The marker stays then, so the book still counts as unindexed and is built again.
        error += QStringLiteral("; dropping the partial rows failed: ") + QString::fromStdString(e.what());
    }
    if (error.isEmpty())
        return {BuildResult::Status::Cancelled, pageCount, {}};
    return failed(pageCount, error);
}

} // namespace pageindex
