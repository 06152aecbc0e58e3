#pragma once

#include "net/http_client.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

class QTimer;
class ReadingTabs;
struct ReadingState;
struct SignedInUser;

// The once-a-minute report of what the user is reading, and the closing of the tabs whose loan
// the service no longer lists.
namespace readingreport {

// Seconds without mouse movement over a page after which the user counts as idle.
inline constexpr int kIdleLimitSeconds = 1800;
// Reports in a row without an answer that are only counted; the next one closes all books.
inline constexpr int kFailuresTolerated = 9;

// What a report hands back to the GUI thread.
enum class Message {
    None = 0,
    Answer = 1,   // the service lists at least one reading; carries the whole answer
    CloseAll = 9, // close every open book
};

struct Result {
    Message message = Message::None;
    QString answer;   // with Message::Answer
    int failures = 0; // ActiveReadFailures after this report
};

// The post: "idbaca", "status", "iduser", in this order.
net::HttpRequest request(const QString& idbaca, const QString& status, const QString& userId);

// Judges an answer text (empty: no answer) given the failures in a row before it. An answer that
// is not a JSON object changes nothing.
Result judge(const QString& answer, int failuresBefore);

// Worker thread: posts the report on a curl handle of its own and judges the answer.
Result ReportReadingTask(const net::HttpRequest& post, int failuresBefore);

// The book ids among openBookIds (tab order) that an answer of Message::Answer no longer covers,
// last tab first: none when "total" equals the number of open tabs or when the answer has no
// "rows" array; else every id not among the rows' "id_buku" (letter case ignored).
QStringList booksToClose(const QString& answer, const QStringList& openBookIds);

} // namespace readingreport

// The idle count and the reading report of the main window. GUI thread only, apart from the
// report's own post, which runs on a thread of this object's own with copies of its inputs.
class ReadingReport : public QObject {
    Q_OBJECT
public:
    // tabs, state and user must outlive this object; user is read only when a report starts.
    ReadingReport(ReadingTabs& tabs, ReadingState& state, const SignedInUser& user,
                  QObject* parent = nullptr);
    // A report still in flight runs out on its own; its answer is dropped.
    ~ReadingReport() override;

    // Both run from construction on. TimerCounter is stopped while a report runs.
    QTimer* TimerIdle = nullptr;    // 1000 ms: TimerIdleTimer
    QTimer* TimerCounter = nullptr; // 60000 ms: TimerCounterTimer

    // Counts a second while a tab is open; past the idle limit the status becomes "0".
    void TimerIdleTimer();
    // With a tab open: stops TimerCounter and reports for the active tab.
    void TimerCounterTimer();
    // Starts the report for tab idx with its reading id, ReadingStatus and the user id as now.
    void UpdateActiveRead(int idx);
    // GUI thread, with what a report sent: closes the tabs the answer no longer covers.
    void OnReadingReport(readingreport::Message message, const QString& answer);
    // End of a report: TimerCounter runs again.
    void OnReadingReportDone();

    // Reports in a row that got no answer, at most kFailuresTolerated.
    int ActiveReadFailures() const { return failures_; }
    bool reportRunning() const { return running_; }

Q_SIGNALS:
    // After OnReadingReportDone.
    void reportDone();

private:
    // Closes the tabs holding these books, in this order, each if it is still open.
    void closeBooks(const QStringList& bookIds);

    ReadingTabs& tabs_;
    ReadingState& state_;
    const SignedInUser& user_;
    int failures_ = 0;
    // Reports never overlap: the counter stops while one runs. Each runs on a thread of its own
    // (tasks::questionPool), so a slow service holds up nothing else.
    bool running_ = false;
};
