#include "search/page_extraction.h"

#include "search/page_extractor.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pageindex {

namespace {

using Clock = std::chrono::steady_clock;

// A thread reads up to this many pages in a row: neighbouring pages share the compressed object
// groups and fonts the thread's document has just decoded, which pages claimed one at a time
// across threads made every document decode again (a third more CPU on eight threads).
constexpr int kRunPages = 16;

// Extracted pages wait here until the writer takes them in page order.
class PageQueue {
public:
    PageQueue(int pageCount, int threads)
        // Short books get shorter runs, so that every thread still has several to read.
        : pageCount_(pageCount), run_(std::clamp(pageCount / (threads * 4), 1, kRunPages)),
          // Enough pages ahead for every thread to stay busy with its run while the pages before
          // are handed over.
          window_(800 + threads * run_) {}

    // The first of the next run of pages to extract (the run ends at runEnd), or 0 when there is
    // none left or the build ends.
    int claim(int& runEnd) {
        const int n = next_.fetch_add(run_) + 1;
        if (n > pageCount_)
            return 0;
        runEnd = std::min(n + run_ - 1, pageCount_);
        std::unique_lock lock(mutex_);
        // A page far ahead of the writer waits, so a slow page early on cannot make the others
        // pile up the whole book in memory.
        cv_.wait(lock, [&] { return ended_ || runEnd < taken_ + window_; });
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
    const int run_;
    const int window_;
    std::atomic<int> next_{0};
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<int, QString> ready_;
    int taken_ = 0;
    bool ended_ = false;
    QString error_;
};

void extractPages(PageExtractor& extractor, PageQueue& queue) {
    try {
        int end = 0;
        while (const int first = queue.claim(end))
            for (int n = first; n <= end; ++n)
                queue.put(n, extractor.storedText(n));
    } catch (const std::exception& e) {
        queue.fail(QString::fromStdString(e.what()));
    }
}

} // namespace

void extractBook(const QString& path, int threads, const std::function<void(int pageCount)>& started,
                 const std::function<void(int page, const QString& text)>& pageDone) {
    const BookBytes bytes(path);
    auto first = std::make_unique<PageExtractor>(bytes);
    const int pageCount = first->pageCount();
    if (started)
        started(pageCount);
    if (pageCount == 0)
        return;
    // Every thread's document walks the page tree up to the pages it reads and keeps what it
    // walked (on a 2,415-page book 0.3 s and 9 MiB a thread), so threads beyond the cores the
    // process may run on only cost, and beyond kMaxThreads they buy little while on a long book
    // they would take the helper past its address-space limit.
    const int cores = std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
    threads = std::clamp(threads > 0 ? std::min(threads, cores) : cores, 1, pageCount);
    PageQueue queue(pageCount, threads);
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    workers.emplace_back([&, extractor = std::move(first)] { extractPages(*extractor, queue); });
    for (int i = 1; i < threads; ++i)
        workers.emplace_back([&] {
            try {
                PageExtractor extractor(bytes);
                extractPages(extractor, queue);
            } catch (const std::exception& e) {
                queue.fail(QString::fromStdString(e.what()));
            }
        });

    std::vector<std::pair<int, QString>> pages;
    int handed = 0;
    try {
        while (handed < pageCount) {
            pages.clear();
            if (!queue.takeInOrder(pages, 64, Clock::now() + std::chrono::seconds(1)))
                break;
            for (const auto& [n, text] : pages) {
                pageDone(n, text);
                ++handed;
            }
        }
    } catch (...) {
        queue.end();
        throw;
    }
    queue.end();
    workers.clear(); // joins
    if (handed < pageCount)
        throw ExtractError(queue.error().toStdString());
}

} // namespace pageindex
