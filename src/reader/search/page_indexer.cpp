/*
 * Runs index builds one at a time, in order. IndexingPage queues a job, startNext hands the front
 * job to the one-thread pool, and that task's callbacks and final result are posted back to this
 * object, where OnIndexDone reports the outcome and starts the next job. The single stop_source is
 * shared by every build, so the destructor can stop whichever build is running.
 */
#include "search/page_indexer.h"

#include "platform/logging.h"
#include "platform/prompts.h"
#include "platform/tasks.h"
#include "search/page_store.h"
#include "store/database.h"

#include <algorithm>
#include <utility>

namespace {

const QString kLoadFailed = QStringLiteral("[E041] - Error Loading Page Index");
const QString kBuildFailed = QStringLiteral("[E039] - Error Parsing Text");

} // namespace

PageIndexer::PageIndexer(Prompts& prompts, Database& guiConnection, QString databaseFile, QObject* parent)
    : QObject(parent), prompts_(prompts), db_(guiConnection), databaseFile_(std::move(databaseFile)) {
    pool_.setObjectName(QStringLiteral("PageIndexer"));
    pool_.setMaxThreadCount(1);
}

PageIndexer::~PageIndexer() {
    // The waiting jobs are dropped first. The stop then makes the running build return at once,
    // and waitForDone blocks until its task has returned.
    waiting_.clear();
    stop_.request_stop();
    pool_.waitForDone();
}

bool PageIndexer::IsBookIndexed(const QString& bookId) {
    try {
        return pageindex::isBookIndexed(db_, bookId);
    } catch (const std::exception& e) {
        qCWarning(lcSearch) << "index check of book" << bookId << "failed:" << e.what();
        prompts_.show(kLoadFailed, QStringLiteral("Perhatian"));
        // The false answer lets IndexingPage go on to queue a build even though the check itself
        // failed.
        return false;
    }
}

void PageIndexer::IndexingPage(const QString& bookId, const QString& filePath) {
    if (IsBookIndexed(bookId))
        return;
    const auto same = [&](const Job& j) { return j.bookId == bookId; };
    // A book that is already running or waiting is not queued a second time.
    if ((running_ && same(*running_)) || std::any_of(waiting_.begin(), waiting_.end(), same))
        return;
    waiting_.push_back({bookId, filePath});
    // When a build is running, OnIndexDone starts this job once that build ends.
    if (!running_)
        startNext();
}

void PageIndexer::startNext() {
    if (waiting_.empty())
        return;
    running_ = waiting_.front();
    waiting_.pop_front();
    // The job, options and database file are copied into the task, so a setBuildOptions call made
    // later does not change a build that has already started.
    const Job job = *running_;
    const QPointer<QObject> self(this);
    pool_.start(
        [this, self, job, options = options_, databaseFile = databaseFile_, stop = stop_.get_token()] {
            pageindex::BuildCallbacks callbacks;
            // These callbacks run on the pool thread, so they post the emit instead of emitting
            // the signal there.
            callbacks.started = [self, this](int pageCount) {
                tasks::postTo(self, [this, pageCount] { Q_EMIT indexingStarted(pageCount); });
            };
            callbacks.progress = [self, this](int pagesDone) {
                tasks::postTo(self, [this, pagesDone] { Q_EMIT indexingProgress(pagesDone); });
            };
            const pageindex::BuildResult result =
                pageindex::buildIndex(databaseFile, job.bookId, job.filePath, options, callbacks, stop);
            tasks::postTo(self, [this, job, result] { OnIndexDone(job, result); });
        });
}

void PageIndexer::OnIndexDone(const Job& job, const pageindex::BuildResult& result) {
    using Status = pageindex::BuildResult::Status;
    switch (result.status) {
    case Status::Complete:
        qCInfo(lcSearch) << "book" << job.bookId << "indexed:" << result.pageCount << "pages";
        break;
    case Status::AlreadyIndexed:
        break;
    case Status::Cancelled:
        qCInfo(lcSearch) << "index build of book" << job.bookId << "stopped";
        break;
    case Status::Failed:
        qCWarning(lcSearch) << "index build of book" << job.bookId << "from" << job.filePath
                            << "failed:" << result.error;
        prompts_.warn(kBuildFailed);
        break;
    }
    // running_ is cleared before startNext, which sets it again only if a job is waiting.
    running_.reset();
    Q_EMIT indexingFinished();
    startNext();
}
