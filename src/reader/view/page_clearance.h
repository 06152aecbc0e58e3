#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class BoundedChild;

namespace view {

// Which pages of a book the PDF libraries render and read in bounded time, found out in a child
// process (the helper program's `clear` mode) with limits on its memory and CPU, killed when a page
// takes more than kPageBudget of CPU time (or kPageWallLimit on a machine too busy to give it that). A page
// that loops, blows up or crashes the libraries there is marked unrenderable, and the page view never asks
// its own libraries for a page not cleared, so no page can hold the window, the thread rendering ahead or the
// closing of the view.
//
// Cleared pages stay cleared for the document; the child runs only while wanted pages are not
// known yet. Any thread; `changed` is called on the clearance thread after a page becomes known.
class PageClearance {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPageBudget{1000};
    static constexpr std::chrono::milliseconds kPageWallLimit{10000};
    // The child's start and the opening of the book: the book check allows the same.
    static constexpr std::chrono::milliseconds kOpenBudget{5000};

    enum class State {
        Unknown,    // not known yet
        Renderable, // its image passed the book check; its text is not known yet
        Cleared,    // renders and reads in time
        Failed,     // made the libraries overrun, or their child crash twice
    };

    explicit PageClearance(std::function<void()> changed);
    ~PageClearance(); // kills the child; never waits for the libraries
    PageClearance(const PageClearance&) = delete;
    PageClearance& operator=(const PageClearance&) = delete;

    // The book pages are cleared in from now on (empty: none), with the pages already known to
    // render; what was known of the book before is forgotten.
    void setDocument(const QString& path, const QList<int>& renderable);
    State state(int page) const;
    // The pages wanted, most wanted first; those not cleared yet are cleared in that order. The
    // child clearing other pages is stopped for them only when the first page is not among its own.
    void want(const QList<int>& pages);
    // Stops clearing until the next want(), for a view out of sight.
    void pause();
    // Waits until the page is known or the deadline has passed; returns its state then.
    State waitFor(int page, Clock::time_point deadline) const;
    bool isIdle() const;     // every wanted page known, no child running
    qint64 childPid() const; // the child clearing pages now, or 0; for tests

private:
    void run();
    void clearBatch(const QString& path, quint64 generation, const QList<int>& pages);
    bool settled(int page) const; // under mutex_
    QList<int> toClear() const;   // under mutex_

    std::function<void()> changed_;
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    mutable std::condition_variable known_;
    std::thread thread_;
    bool stop_ = false;
    QString path_;
    quint64 generation_ = 0;
    QHash<int, State> states_;
    QSet<int> crashedOnce_;
    QList<int> wanted_;
    BoundedChild* child_ = nullptr; // the running child, to kill from another thread
    QList<int> childPages_;         // the pages it has still to clear
    bool abandoned_ = false;        // it was killed to serve other pages, no fault of its page
};

} // namespace view
