/*
 * Finds out whether the libraries render and read each wanted page of a book in bounded time, by
 * running the helper program in `clear` mode as a bounded child process on a worker thread. Public
 * calls set the book and the wanted pages under mutex_. run() waits on wake_, takes a copy of the
 * wanted pages not yet settled and hands them to clearBatch(), which reads one reply line per page
 * and records each page's state. setDocument() bumps generation_, and each state write from a
 * batch checks that generation, so a batch for an older book changes nothing. Waiters on known_
 * and the `changed` callback learn of each settled page.
 */
#include "view/page_clearance.h"

#include "platform/bounded_child.h"
#include "platform/logging.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace view {

namespace {

// The CPU time a process has used so far (0 when it cannot be read), from /proc/PID/stat.
std::chrono::milliseconds cpuTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.read(1024);
    // The fields after the command (which may hold spaces) in its parentheses; utime and stime
    // are the 14th and 15th of the whole line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fewer than 13 fields means a short or unreadable line; returning 0 then leaves only the wall
    // limit to end a page's wait.
    if (fields.size() < 13)
        return {};
    const long ticks = sysconf(_SC_CLK_TCK);
    // utime plus stime in clock ticks, turned into ms: 250 + 50 ticks at 100 ticks a second gives
    // 3000 ms. The max keeps a zero or negative sysconf result from being the divisor.
    return std::chrono::milliseconds((fields[11].toLongLong() + fields[12].toLongLong()) * 1000 /
                                     std::max(1L, ticks));
}

} // namespace

PageClearance::PageClearance(std::function<void()> changed) : changed_(std::move(changed)) {}

PageClearance::~PageClearance() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        if (child_) {
            // abandoned_ marks this kill as made for shutdown, so clearBatch() records no failure
            // for the page the child was on.
            abandoned_ = true;
            child_->kill();
        }
    }
    wake_.notify_all();
    // run() sees stop_ and returns, and waitFor() callers return at once rather than at their
    // deadline.
    known_.notify_all();
    // The thread only ever waits on the child's pipe, which the kill closes at once.
    if (thread_.joinable())
        thread_.join();
}

void PageClearance::setDocument(const QString& path, const QList<int>& renderable) {
    {
        const std::lock_guard lock(mutex_);
        // A batch started for the old book carries the old generation, so its replies no longer
        // write states_.
        ++generation_;
        path_ = path;
        states_.clear();
        crashedOnce_.clear();
        wanted_.clear();
        for (int page : renderable)
            states_.insert(page, State::Renderable);
        if (child_) {
            abandoned_ = true;
            child_->kill();
        }
    }
    known_.notify_all();
}

PageClearance::State PageClearance::state(int page) const {
    const std::lock_guard lock(mutex_);
    return states_.value(page, State::Unknown);
}

bool PageClearance::settled(int page) const {
    const State s = states_.value(page, State::Unknown);
    return s == State::Cleared || s == State::Failed;
}

QList<int> PageClearance::toClear() const {
    QList<int> pages;
    if (path_.isEmpty())
        return pages;
    for (int page : wanted_)
        if (!settled(page))
            pages.append(page);
    return pages;
}

void PageClearance::want(const QList<int>& pages) {
    {
        const std::lock_guard lock(mutex_);
        wanted_ = pages;
        // The running child is kept while the most wanted page is settled or still ahead in its
        // batch. A child left with [6, 7] stays for want({7, 8}) but is killed for want({20}),
        // which run() then clears first.
        if (child_ && !pages.isEmpty() && !settled(pages.first()) && !childPages_.contains(pages.first())) {
            abandoned_ = true;
            child_->kill();
        }
        if (toClear().isEmpty())
            return;
        // The thread starts with the first wish that has something to clear and lives until
        // destruction.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void PageClearance::pause() {
    const std::lock_guard lock(mutex_);
    // With wanted_ empty, toClear() is empty, so run() waits instead of starting the next batch.
    wanted_.clear();
    if (child_) {
        abandoned_ = true;
        child_->kill();
    }
}

PageClearance::State PageClearance::waitFor(int page, Clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    // Only Cleared or Failed ends the wait early; a Renderable or Unknown page waits until the
    // deadline or stop.
    known_.wait_until(lock, deadline, [&] { return stop_ || settled(page); });
    return states_.value(page, State::Unknown);
}

bool PageClearance::isIdle() const {
    const std::lock_guard lock(mutex_);
    return !child_ && toClear().isEmpty();
}

qint64 PageClearance::childPid() const {
    const std::lock_guard lock(mutex_);
    return child_ ? child_->pid() : 0;
}

void PageClearance::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A page that crashed its child once stays unsettled and wanted, so the loop comes back to
        // it with a fresh child: its second try.
        wake_.wait(lock, [&] { return stop_ || !toClear().isEmpty(); });
        if (stop_)
            return;
        const QList<int> pages = toClear();
        const QString path = path_;
        const quint64 generation = generation_;
        // The lock is dropped for the whole batch so that the other calls, and a kill from them,
        // are not held up by the child.
        lock.unlock();
        clearBatch(path, generation, pages);
        lock.lock();
    }
}

void PageClearance::clearBatch(const QString& path, quint64 generation, const QList<int>& pages) {
    QStringList args{QStringLiteral("clear"), path};
    for (int page : pages)
        args.append(QString::number(page));
    std::unique_ptr<BoundedChild> child;
    try {
        child = std::make_unique<BoundedChild>(pagetextProgram(), args);
    } catch (const std::exception& e) {
        // Without the helper no page can be cleared; the pages say so rather than hold the view.
        qCWarning(lcView) << "cannot clear pages of" << path << "for the page view:" << e.what();
        {
            const std::lock_guard lock(mutex_);
            // Pages are marked Failed only when the book is still the one this batch was for.
            for (int page : pages)
                if (generation == generation_)
                    states_.insert(page, State::Failed);
        }
        known_.notify_all();
        changed_();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        // child_ lets other threads kill the child. If stop or a new book came while it started,
        // it is killed at once, and abandoned_ keeps that kill from counting against a page.
        child_ = child.get();
        childPages_ = pages;
        abandoned_ = stop_ || generation != generation_;
        if (abandoned_)
            child->kill();
    }

    QByteArray line;
    BoundedChild::Read read = child->readLine(line, 64, Clock::now() + kOpenBudget);
    int done = 0;
    const bool opened = read == BoundedChild::Read::Done && line.startsWith("open ");
    if (opened) {
        for (; done < pages.size(); ++done) {
            // A page fails on the CPU time it takes, so that a busy machine does not fail good pages.
            const auto started = Clock::now();
            const auto cpuBefore = cpuTime(child->pid());
            // Each wait is one budget long. It repeats while the child has used less than
            // kPageBudget of CPU since this page began and the wall limit has not passed. A page
            // with 0.3 s of CPU after 1 s gets another wait, but none after 10 s.
            do
                read = child->readLine(line, 64, Clock::now() + kPageBudget);
            while (read == BoundedChild::Read::TimedOut && cpuTime(child->pid()) - cpuBefore < kPageBudget &&
                   Clock::now() - started < kPageWallLimit);
            // The child must answer the pages in order with "ok N". Any other line, a timeout or a
            // closed pipe stops the batch at pages[done].
            if (read != BoundedChild::Read::Done || line != "ok " + QByteArray::number(pages[done]))
                break;
            {
                const std::lock_guard lock(mutex_);
                if (generation == generation_)
                    states_.insert(pages[done], State::Cleared);
                // Keeps want() from killing the child for a page it is about to clear.
                childPages_ = pages.mid(done + 1);
            }
            known_.notify_all();
            changed_();
        }
    }

    bool failed = false;
    // Pages after pages[done] stay unsettled and go to a later batch.
    if (done < pages.size()) {
        child->kill();
        const BoundedChild::Exit exit = child->finish(Clock::now());
        const int page = pages[done];
        const std::lock_guard lock(mutex_);
        if (!abandoned_ && generation == generation_) {
            // A crash may be the child's own (killed from outside, out of memory with another
            // page), and a child slow to open the book says nothing of the page (a busy machine):
            // the page gets a second child before it counts as unrenderable.
            const bool overran = opened && read == BoundedChild::Read::TimedOut;
            // An overrun fails the page at once. Otherwise a page fails on its second crash, the
            // first only noted in crashedOnce_. A page not reached because the book did not open
            // is counted the same way.
            failed = overran || crashedOnce_.contains(page);
            crashedOnce_.insert(page);
            if (failed)
                states_.insert(page, State::Failed);
            const QString what =
                overran ? QStringLiteral("took more than the page view's time limit")
                : !opened
                    ? QStringLiteral("was not reached: its clearance child did not open the book in time, ") +
                          exit.describe()
                    : QStringLiteral("stopped its clearance child, ") + exit.describe();
            // page + 1 logs the page 1-based.
            qCWarning(lcView).noquote() << "page" << page + 1 << "of" << path
                                        << what + (failed ? QStringLiteral("; it is shown as unrenderable")
                                                          : QStringLiteral("; trying once more"));
        }
    }
    {
        const std::lock_guard lock(mutex_);
        // Cleared before the unique_ptr destroys the child, so a kill from another thread never
        // reaches a destroyed child.
        child_ = nullptr;
        childPages_.clear();
    }
    // Cleared pages were announced as they came; only a new failure needs telling here.
    if (failed) {
        known_.notify_all();
        changed_();
    }
}

} // namespace view
