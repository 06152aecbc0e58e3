/*
 * Reports the active tab's reading once a minute and closes the books the service no longer lends.
 * TimerIdle counts idle seconds while tabs are open. TimerCounter stops itself, builds the post
 * from the current tab and state, and runs it on a worker thread. The result handler then updates
 * the failure count, closes books as judged and restarts the timer. The free functions build and
 * judge a post from their arguments alone.
 */
#include "reading/reading_report.h"

#include "net/service_config.h"
#include "platform/logging.h"
#include "platform/tasks.h"
#include "reading/reading_state.h"
#include "reading/reading_tabs.h"
#include "service/endpoints.h"
#include "service/json_members.h"
#include "store/user_store.h"

#include <QSet>
#include <QTimer>

namespace readingreport {

net::HttpRequest request(const QString& idbaca, const QString& status, const QString& userId) {
    net::HttpRequest post = net::HttpRequest::form(net::serviceUrl(endpoints::kReadingReport));
    post.addField(QStringLiteral("idbaca"), idbaca)
        .addField(QStringLiteral("status"), status)
        .addField(QStringLiteral("iduser"), userId);
    return post;
}

// An empty answer counts one more failure until kFailuresTolerated are counted, then gives
// CloseAll and holds the count. A non-object answer keeps the count and sends no message. A
// "total" above 0 passes the answer on, any other total closes every book, and both of these reset
// the count to 0.
Result judge(const QString& answer, int failuresBefore) {
    Result result;
    if (answer.isEmpty()) {
        // The first failures in a row are only counted; from then on every one closes all books.
        if (failuresBefore >= kFailuresTolerated) {
            result.message = Message::CloseAll;
            result.failures = failuresBefore;
        } else {
            result.failures = failuresBefore + 1;
        }
        return result;
    }
    const auto object = json::parseObject(answer);
    if (!object) {
        qCWarning(lcReading) << "reading report: the answer is not a JSON object; nothing changes";
        result.failures = failuresBefore;
        return result;
    }
    if (json::integer(*object, "total") > 0) {
        result.message = Message::Answer;
        result.answer = answer;
    } else {
        result.message = Message::CloseAll;
    }
    result.failures = 0;
    return result;
}

Result ReportReadingTask(const net::HttpRequest& post, int failuresBefore) {
    const net::HttpResult answer = net::post(post);
    // A failed post and an empty body both reach judge as an empty answer and count the same.
    if (!answer.ok || answer.body.isEmpty())
        qCInfo(lcReading).noquote() << "reading report got no answer:"
                                    << (answer.ok ? QStringLiteral("empty answer") : answer.error)
                                    << "HTTP status" << answer.status << "failures before:" << failuresBefore;
    return judge(answer.ok ? answer.body : QString(), failuresBefore);
}

QStringList booksToClose(const QString& answer, const QStringList& openBookIds) {
    const auto object = json::parseObject(answer);
    // A total equal to the number of open tabs means nothing is closed, and the rows are not
    // looked at.
    if (!object || json::integer(*object, "total") == openBookIds.size())
        return {};
    const auto rows = object->find("rows");
    if (rows == object->end() || !rows->is_array()) {
        // A malformed answer must not end a loan.
        qCWarning(lcReading)
            << "reading report: \"total\" differs from the open tabs but there is no \"rows\" array";
        return {};
    }
    QSet<QString> listed;
    // Ids are compared case-folded: with tabs A, B and c and rows listing "a" and "C", only B is
    // closed.
    for (const auto& row : *rows)
        listed.insert(json::text(row, "id_buku").toCaseFolded());
    QStringList out;
    // The walk goes from the last tab down, so books close from the end.
    for (qsizetype i = openBookIds.size() - 1; i >= 0; --i)
        if (!listed.contains(openBookIds[i].toCaseFolded()))
            out << openBookIds[i];
    return out;
}

} // namespace readingreport

using readingreport::Message;

ReadingReport::ReadingReport(ReadingTabs& tabs, ReadingState& state, const SignedInUser& user,
                             QObject* parent)
    : QObject(parent), tabs_(tabs), state_(state), user_(user) {
    // TimerIdle ticks every second and TimerCounter every minute, and both run from construction
    // on.
    TimerIdle = new QTimer(this);
    TimerIdle->setObjectName(QStringLiteral("TimerIdle"));
    TimerIdle->setInterval(1000);
    connect(TimerIdle, &QTimer::timeout, this, &ReadingReport::TimerIdleTimer);
    TimerCounter = new QTimer(this);
    TimerCounter->setObjectName(QStringLiteral("TimerCounter"));
    TimerCounter->setInterval(60000);
    connect(TimerCounter, &QTimer::timeout, this, &ReadingReport::TimerCounterTimer);
    TimerIdle->start();
    TimerCounter->start();
}

ReadingReport::~ReadingReport() = default;

void ReadingReport::TimerIdleTimer() {
    if (tabs_.tabCount() == 0)
        return;
    // Idle seconds count only while a tab is open; once they pass kIdleLimitSeconds, the status
    // sent becomes "0".
    ++state_.IdleSeconds;
    if (state_.IdleSeconds > readingreport::kIdleLimitSeconds)
        state_.ReadingStatus = QStringLiteral("0");
}

void ReadingReport::TimerCounterTimer() {
    if (tabs_.tabCount() == 0)
        return;
    // Stopped until the report ends, so reports never overlap and the next starts a full
    // interval after this one ended.
    TimerCounter->stop();
    UpdateActiveRead(tabs_.activeIndex());
}

void ReadingReport::UpdateActiveRead(int idx) {
    // With no valid tab the report ends at once, which still restarts TimerCounter.
    if (idx < 0 || idx >= tabs_.tabCount()) {
        OnReadingReportDone();
        return;
    }
    // Everything the report sends is taken here: its thread reads no tab or reading state.
    const net::HttpRequest post =
        readingreport::request(tabs_.readingIdAt(idx), state_.ReadingStatus, user_.UserId);
    // The failure count is copied for the worker, and only the result handler writes failures_
    // back.
    const int failures = failures_;
    running_ = true;
    tasks::runThen(
        tasks::questionPool(), [post, failures] { return readingreport::ReportReadingTask(post, failures); },
        this,
        [this](readingreport::Result result) {
            // The handler stores the new count, acts on any message and then always ends the
            // report.
            failures_ = result.failures;
            if (result.message != Message::None)
                OnReadingReport(result.message, result.answer);
            OnReadingReportDone();
        });
}

void ReadingReport::OnReadingReport(Message message, const QString& answer) {
    // Decided against the tabs open now, whatever was open when the report started.
    QStringList open;
    for (int i = 0; i < tabs_.tabCount(); ++i)
        open << tabs_.bookIdAt(i);
    QStringList close;
    if (message == Message::CloseAll) {
        // CloseAll lists every open book from the last tab to the first.
        for (qsizetype i = open.size() - 1; i >= 0; --i)
            close << open[i];
    } else if (message == Message::Answer) {
        close = readingreport::booksToClose(answer, open);
    }
    if (!close.isEmpty())
        qCInfo(lcReading).noquote() << "reading report closes the books" << close.join(QStringLiteral(", "));
    closeBooks(close);
}

void ReadingReport::closeBooks(const QStringList& bookIds) {
    // Found again before each close: a close may run the event loop, in which the user can close
    // or open tabs; a book closed meanwhile is not closed twice.
    for (const QString& id : bookIds) {
        // Each listed id closes one tab, the last one holding that book, so an id listed twice
        // closes two tabs of that book.
        for (int i = tabs_.tabCount() - 1; i >= 0; --i) {
            if (tabs_.bookIdAt(i) == id) {
                tabs_.closeTab(i);
                break;
            }
        }
    }
}

void ReadingReport::OnReadingReportDone() {
    // running_ clears and TimerCounter restarts before reportDone is emitted, so a listener finds
    // the next report already scheduled.
    running_ = false;
    TimerCounter->start();
    Q_EMIT reportDone();
}
