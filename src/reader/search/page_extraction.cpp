#include "search/page_extraction.h"

#include "search/page_extractor.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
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

// Pages read and not yet handed over; a reader that takes them slowly holds the threads back.
constexpr std::size_t kOutboxPages = 64;

// Hands out the pages in runs. Each thread starts on a stretch of the book of its own, because a
// document keeps the part of the page tree it walked to reach a page: threads that all read near
// one front would each end up holding the whole tree (on eight threads and 10,000 pages, 190 MiB).
// A thread whose stretch is done takes the back half of the largest stretch left among the pages its
// document has walked past already; when none is left there it ends, and its document's memory goes
// with it, rather than walk on into another thread's part of the book.
class PageRuns {
public:
    PageRuns(int pageCount, int threads) : run_(std::clamp(pageCount / (threads * 4), 1, kRunPages)) {
        for (int t = 0; t < threads; ++t)
            stretches_.push_back({static_cast<int>(qint64(pageCount) * t / threads) + 1,
                                  static_cast<int>(qint64(pageCount) * (t + 1) / threads)});
        reach_.assign(stretches_.size(), 0);
    }

    // The next run of pages [first, last] for thread `t`; false when the thread is done.
    bool claim(int t, int& first, int& last) {
        const std::lock_guard lock(mutex_);
        const auto i = static_cast<std::size_t>(t);
        Stretch* from = &stretches_[i];
        if (from->size() <= 0) {
            from = largestWithin(reach_[i]);
            if (!from)
                return false;
            if (from->size() >= 2 * run_) {
                const int middle = from->first + from->size() / 2;
                stretches_[i] = {middle, from->last};
                from->last = middle - 1;
                from = &stretches_[i];
            } // else too short to share: its runs go to whoever asks
        }
        first = from->first;
        last = std::min(from->first + run_ - 1, from->last);
        from->first = last + 1;
        reach_[i] = std::max(reach_[i], last);
        return true;
    }

private:
    struct Stretch {
        int first; // the next page to hand out
        int last;
        int size() const { return last - first + 1; }
    };

    // The largest stretch left that starts within the pages up to `reach`; null when none.
    Stretch* largestWithin(int reach) {
        Stretch* best = nullptr;
        for (Stretch& s : stretches_)
            if (s.size() > 0 && s.first <= reach && (!best || s.size() > best->size()))
                best = &s;
        return best;
    }

    const int run_;
    std::mutex mutex_;
    std::vector<Stretch> stretches_;
    std::vector<int> reach_; // per thread: the last page its document has walked to
};

// Pages read wait here until the calling thread hands them over, in the order they were read.
class PageOutbox {
public:
    explicit PageOutbox(int readers) : readers_(readers) {}

    // False once the build has ended early.
    bool put(int n, QString text) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return ended_ || pages_.size() < kOutboxPages; });
        if (ended_)
            return false;
        pages_.emplace_back(n, std::move(text));
        lock.unlock();
        cv_.notify_all();
        return true;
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

    // A reading thread has put its last page.
    void leave() {
        {
            const std::lock_guard lock(mutex_);
            --readers_;
        }
        cv_.notify_all();
    }

    // Moves the pages waiting into out, waiting until `deadline` for one. False once the build has
    // ended early (failure or stop) or every reading thread has left and no page waits.
    bool take(std::vector<std::pair<int, QString>>& out, Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        cv_.wait_until(lock, deadline, [&] { return ended_ || !pages_.empty() || readers_ == 0; });
        if (ended_ || (pages_.empty() && readers_ == 0))
            return false;
        const bool took = !pages_.empty();
        std::move(pages_.begin(), pages_.end(), std::back_inserter(out));
        pages_.clear();
        lock.unlock();
        if (took)
            cv_.notify_all();
        return true;
    }

    QString error() const {
        const std::lock_guard lock(mutex_);
        return error_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<int, QString>> pages_;
    int readers_;
    bool ended_ = false;
    QString error_;
};

void extractPages(const BookBytes& bytes, std::unique_ptr<PageExtractor> extractor, int thread,
                  PageRuns& runs, PageOutbox& outbox) {
    try {
        if (!extractor)
            extractor = std::make_unique<PageExtractor>(bytes);
        int first = 0, last = 0;
        bool going = true;
        while (going && runs.claim(thread, first, last))
            for (int n = first; going && n <= last; ++n)
                going = outbox.put(n, extractor->storedText(n));
    } catch (const std::exception& e) {
        outbox.fail(QString::fromStdString(e.what()));
    }
    // The document's memory goes now, not when the last thread is done.
    extractor.reset();
    outbox.leave();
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
    // Every thread's document costs its own walk of the page tree (on a 2,415-page book up to
    // 0.2 s and 7 MiB), so threads beyond the cores the process may run on only cost, and beyond
    // kMaxThreads they buy little while on a long book they would take the helper past its
    // address-space limit.
    const int cores = std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
    threads = std::clamp(threads > 0 ? std::min(threads, cores) : cores, 1, pageCount);
    PageRuns runs(pageCount, threads);
    PageOutbox outbox(threads);
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t, extractor = t == 0 ? std::move(first) : nullptr]() mutable {
            extractPages(bytes, std::move(extractor), t, runs, outbox);
        });

    std::vector<std::pair<int, QString>> pages;
    int handed = 0;
    try {
        while (handed < pageCount) {
            pages.clear();
            if (!outbox.take(pages, Clock::now() + std::chrono::seconds(1)))
                break;
            for (const auto& [n, text] : pages) {
                pageDone(n, text);
                ++handed;
            }
        }
    } catch (...) {
        outbox.end();
        throw;
    }
    outbox.end();
    workers.clear(); // joins
    if (handed < pageCount) {
        const QString why = outbox.error();
        throw ExtractError(why.isEmpty() ? "the reading ended after " + std::to_string(handed) + " of " +
                                               std::to_string(pageCount) + " pages"
                                         : why.toStdString());
    }
}

} // namespace pageindex
