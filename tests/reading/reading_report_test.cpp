/*
 * Tests ReadingReport, which runs two timers over the open reading tabs. A one-second idle tick
 * counts IdleSeconds while a tab is open and turns ReadingStatus to "0" past 1800. A sixty-second
 * report tick posts the active tab's reading to the service and closes the tabs the answer no
 * longer covers. FakeTabs stands in for the tab strip and records each close the report makes,
 * while the service fixture either scripts answers or keeps a per-user list of readings. A report
 * is asynchronous: reportRunning() stays true until its answer is handled, and the report timer is
 * stopped for that time.
 */
#include "reading/reading_report.h"
#include "reading/reading_state.h"
#include "reading/reading_tabs.h"
#include "service/endpoints.h"
#include "store/user_store.h"
#include "support/local_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Lets gtest print QString values in failure messages as quoted text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using readingreport::Message;

// The open tabs as the report sees them; every close is recorded by book id.
class FakeTabs : public ReadingTabs {
public:
    int tabCount() const override { return int(books.size()); }
    // -1 when no tab is open, matching what closeTab and userCloses store.
    int activeIndex() const override { return books.isEmpty() ? -1 : active; }
    QString bookIdAt(int index) const override { return books.at(index); }
    QString readingIdAt(int index) const override { return readings.at(index); }
    // An out-of-range index fails the test and returns without change, so a report closing a stale
    // index shows as a test error rather than a crash.
    void closeTab(int index) override {
        EXPECT_TRUE(index >= 0 && index < books.size()) << index;
        if (index < 0 || index >= books.size())
            return;
        const QString id = books.takeAt(index);
        readings.removeAt(index);
        // The tab now at the same index becomes active, or the new last tab. For example, closing
        // index 2 of three tabs leaves index 1 active.
        active = books.isEmpty() ? -1 : std::min<int>(index, int(books.size()) - 1);
        closed << id;
        // onClosed runs after the bookkeeping, so it can change the tabs while the report is still
        // in the middle of its closes.
        if (onClosed)
            onClosed(id);
    }

    // Opens a tab and makes it active. Without a reading id, the id is "70" followed by the book
    // id, so book 1001 gets 701001.
    void open(const QString& bookId, const QString& readingId = QString()) {
        books << bookId;
        readings << (readingId.isEmpty() ? QStringLiteral("70") + bookId : readingId);
        active = int(books.size()) - 1;
    }
    // The user closes a tab: not counted as the report's close.
    void userCloses(const QString& bookId) {
        const qsizetype i = books.indexOf(bookId);
        ASSERT_GE(i, 0);
        books.removeAt(i);
        readings.removeAt(i);
        // Records nothing in closed, calls no onClosed, and makes the first remaining tab active.
        active = books.isEmpty() ? -1 : 0;
    }

    QStringList books;
    QStringList readings;
    int active = -1;
    QStringList closed;
    std::function<void(const QString&)> onClosed;
};

class ReadingReportTest : public testsupport::ServiceSuite {
protected:
    // Every report posts as user 1201 with status "1" unless a test changes them.
    void SetUp() override {
        ServiceSuite::SetUp();
        user.UserId = QStringLiteral("1201");
        state.ReadingStatus = QStringLiteral("1");
    }

    // One report for the active tab through the timer's handler, waited for to its end.
    void runReport() {
        ASSERT_TRUE(report.TimerCounter->isActive());
        // Calls the handler directly instead of waiting out the sixty-second interval.
        report.TimerCounterTimer();
        ASSERT_TRUE(report.reportRunning());
        EXPECT_FALSE(report.TimerCounter->isActive()); // no second report while this one runs
        // Waits up to 60 s for the answer to be handled, after which the timer must be running
        // again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !report.reportRunning(); }, 60000));
        EXPECT_TRUE(report.TimerCounter->isActive());
    }

    void scriptAnswer(const QJsonObject& options) {
        ASSERT_TRUE(service->script(endpoints::kReadingReport, options));
    }

    FakeTabs tabs;
    ReadingState state;
    SignedInUser user;
    // Declared after tabs, state and user, so those members are already built when the report is
    // constructed from them.
    ReadingReport report{tabs, state, user};
};

// --- the idle count ---

enum class Before { Nothing, BookOpened, MouseMoved };

// Tabs opened before the report, the starting count and status, one action before ticking, the
// number of handler calls, and the expected count and status.
struct IdleCase {
    const char* name;
    int tabs;
    int idleSeconds;
    const char* status;
    Before before;
    int ticks;
    int expectSeconds;
    const char* expectStatus;
};

class IdleCountTest : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleCountTest, CountsOnlyWithATabAndTurnsIdleAfter1800Seconds) {
    const IdleCase& c = GetParam();
    FakeTabs tabs;
    for (int i = 0; i < c.tabs; ++i)
        tabs.open(QString::number(7 + i));
    ReadingState state;
    state.IdleSeconds = c.idleSeconds;
    state.ReadingStatus = QString::fromLatin1(c.status);
    SignedInUser user;
    ReadingReport report(tabs, state, user);
    // The constructor itself starts the idle timer at 1000 ms.
    EXPECT_TRUE(report.TimerIdle->isActive());
    EXPECT_EQ(report.TimerIdle->interval(), 1000);
    if (c.before == Before::BookOpened)
        state.markReading();
    else if (c.before == Before::MouseMoved)
        state.mouseMovedOverPage();
    // Ticks are driven by calling the handler, not by waiting.
    for (int i = 0; i < c.ticks; ++i)
        report.TimerIdleTimer();
    EXPECT_EQ(state.IdleSeconds, c.expectSeconds);
    EXPECT_EQ(state.ReadingStatus, QString::fromLatin1(c.expectStatus));
}

// 1800 ticks from 0 still read "1", and the 1801st turns the status to "0". Opening a book sets
// "1" but keeps the count at 2400, so the next tick gives 2401 and idle again. Mouse movement
// resets the count to 0. With no tab, nothing counts and nothing resets.
INSTANTIATE_TEST_SUITE_P(
    Ticks, IdleCountTest,
    ::testing::Values(
        IdleCase{"NoTabNeitherCountsNorResets", 0, 1800, "1", Before::Nothing, 500, 1800, "1"},
        IdleCase{"NoTabLeavesIdleAsItIs", 0, 2500, "0", Before::Nothing, 10, 2500, "0"},
        IdleCase{"Tick1800StillReading", 1, 0, "1", Before::Nothing, 1800, 1800, "1"},
        IdleCase{"Tick1801Idle", 1, 0, "1", Before::Nothing, 1801, 1801, "0"},
        IdleCase{"BookOpenedAfterLongIdleReads", 1, 2400, "0", Before::BookOpened, 0, 2400, "1"},
        IdleCase{"BookOpenedAfterLongIdleIdleAtNextTick", 2, 2400, "0", Before::BookOpened, 1, 2401, "0"},
        IdleCase{"MouseMovementStartsTheCountAgain", 1, 2400, "0", Before::MouseMoved, 1800, 1800, "1"},
        IdleCase{"MouseMovementThen1801Ticks", 1, 2400, "0", Before::MouseMoved, 1801, 1801, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the report cycle and its post ---

TEST_F(ReadingReportTest, NoTabNoReportAndTheTimerKeepsRunning) {
    EXPECT_EQ(report.TimerCounter->interval(), 60000);
    // With no tab the handler starts no report, and no request reaches the service even after a
    // short wait.
    report.TimerCounterTimer();
    EXPECT_FALSE(report.reportRunning());
    EXPECT_TRUE(report.TimerCounter->isActive());
    QTest::qWait(50);
    EXPECT_TRUE(service->requests(endpoints::kReadingReport).isEmpty());
}

TEST_F(ReadingReportTest, PostsTheActiveTabsReadingAsTakenWhenTheReportStarted) {
    // The service's state lists books 1001 and 1003 as read by user 1201, so both open tabs stay
    // covered.
    ASSERT_TRUE(
        service->setState(QJsonObject{{"readings", QJsonObject{{"1201", QJsonArray{"1001", "1003"}}}}}));
    tabs.open(QStringLiteral("1001"), QStringLiteral("7001"));
    tabs.open(QStringLiteral("1003"), QStringLiteral("7002"));
    tabs.active = 1;
    state.ReadingStatus = QStringLiteral("0");

    report.TimerCounterTimer();
    // What changes after the start is not sent: the report took its copies.
    state.ReadingStatus = QStringLiteral("1");
    user.UserId = QStringLiteral("9999");
    tabs.active = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !report.reportRunning(); }, 60000));

    const QJsonArray requests = service->requests(endpoints::kReadingReport);
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject r = requests[0].toObject();
    EXPECT_EQ(r["method"].toString(), QStringLiteral("POST"));
    EXPECT_EQ(r["contentType"].toString(), QStringLiteral("application/x-www-form-urlencoded"));
    // The fields are the active tab's reading id 7002, status "0" and user 1201, in that order.
    // These are the values read when the handler ran, not the ones changed afterwards.
    EXPECT_EQ(r["fields"].toArray(), (QJsonArray{QJsonArray{"idbaca", "7002"}, QJsonArray{"status", "0"},
                                                 QJsonArray{"iduser", "1201"}}));
    EXPECT_TRUE(tabs.closed.isEmpty()); // the service lists both books
    EXPECT_TRUE(report.TimerCounter->isActive());
}

TEST_F(ReadingReportTest, ABookWhoseReadingTheServiceDroppedIsClosed) {
    ASSERT_TRUE(service->setState(
        QJsonObject{{"readings", QJsonObject{{"1201", QJsonArray{"1001", "1002", "1003"}}}}}));
    tabs.open(QStringLiteral("1001"));
    tabs.open(QStringLiteral("1002"));
    tabs.open(QStringLiteral("1003"));
    runReport();
    EXPECT_TRUE(tabs.closed.isEmpty());

    // The first report saw all three books listed. Once the service drops 1002, the next report
    // closes that tab alone.
    ASSERT_TRUE(
        service->setState(QJsonObject{{"readings", QJsonObject{{"1201", QJsonArray{"1001", "1003"}}}}}));
    runReport();
    EXPECT_EQ(tabs.closed, QStringList{QStringLiteral("1002")});
    EXPECT_EQ(tabs.books, (QStringList{QStringLiteral("1001"), QStringLiteral("1003")}));
}

// --- what an answer closes ---

struct AnswerCase {
    // The book ids opened as tabs in this order, the scripted answer body, and the ids expected to
    // be closed.
    const char* name;
    std::vector<const char*> open;
    const char* body;
    std::vector<const char*> closed; // in the order closed
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// Converts a case's C strings into a QStringList for comparing with FakeTabs.
QStringList texts(const std::vector<const char*>& list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

class ReportAnswerTest : public ReadingReportTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ReportAnswerTest, ClosesTheTabsTheAnswerNoLongerCovers) {
    const AnswerCase& c = GetParam();
    for (const QString& id : texts(c.open))
        tabs.open(id);
    scriptAnswer({{"body", QString::fromUtf8(c.body)}});
    runReport();
    EXPECT_EQ(tabs.closed, texts(c.closed));
    // Any JSON answer resets the failure count to 0, even one that closes tabs.
    EXPECT_EQ(report.ActiveReadFailures(), 0);
}

// When total equals the open tab count, no ids are compared. When it differs, each open book
// missing from rows' id_buku closes, last tab first; ids can be text or numbers and are matched in
// any letter case. A total of 0, a missing total or a non-numeric total closes all tabs. A
// differing total without a rows array closes nothing.
const AnswerCase kAnswers[] = {
    {"Total2ListsBooks7And9ClosesBook8",
     {"7", "8", "9"},
     R"({"total":2,"rows":[{"id_buku":"7"},{"id_buku":9}]})",
     {"8"}},
    {"Total2ListingOneOfThreeClosesTheOthersLastFirst",
     {"7", "8", "9"},
     R"({"total":"2","rows":[{"id_buku":"8"}]})",
     {"9", "7"}},
    {"EqualCountsCompareNoIds", {"7", "8"}, R"({"total":2,"rows":[{"id_buku":"1"},{"id_buku":"2"}]})", {}},
    {"Total3WithBothOpenBooksListed",
     {"7", "8"},
     R"({"total":3,"rows":[{"id_buku":"7"},{"id_buku":"5"},{"id_buku":"8"}]})",
     {}},
    {"IdsComparedIgnoringLetterCase", {"b7", "8"}, R"({"total":1,"rows":[{"id_buku":"B7"}]})", {"8"}},
    {"TotalZeroClosesAllLastFirst", {"7", "8", "9"}, R"({"total":0,"rows":[]})", {"9", "8", "7"}},
    {"MissingTotalClosesAllLastFirst",
     {"7", "8", "9"},
     R"({"code":"200","rows":[{"id_buku":"7"}]})",
     {"9", "8", "7"}},
    {"TotalNotANumberClosesAll", {"7", "8"}, R"({"total":"dua","rows":[{"id_buku":"7"}]})", {"8", "7"}},
    {"TotalDiffersWithoutRowsClosesNothing", {"7", "8", "9"}, R"({"total":2})", {}},
    {"TotalDiffersWithRowsNotAnArrayClosesNothing",
     {"7", "8", "9"},
     R"({"total":2,"rows":{"id_buku":"7"}})",
     {}},
};

INSTANTIATE_TEST_SUITE_P(Answers, ReportAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingReportTest, AnAnswerThatIsNotJsonChangesNothing) {
    tabs.open(QStringLiteral("7"));
    // A 500 status counts as one failure.
    scriptAnswer({{"status", 500}});
    runReport();
    ASSERT_EQ(report.ActiveReadFailures(), 1);
    // An HTML body is neither an answer nor a failure, so the count stays at 1 and nothing closes.
    scriptAnswer({{"body", "<html><body>Service busy</body></html>"}});
    runReport();
    EXPECT_EQ(report.ActiveReadFailures(), 1); // neither an answer nor a failure
    EXPECT_TRUE(tabs.closed.isEmpty());
}

// --- reports without an answer ---

// A different kind of failure each time: no connection answer, server error, empty body, and an
// error status with a JSON body (still no answer).
QJsonObject failure(int i) {
    // i % 4 cycles through the four kinds, so a run of ten mixes them all.
    switch (i % 4) {
    case 0:
        return {{"drop", true}};
    case 1:
        return {{"status", 500}};
    case 2:
        return {{"body", ""}};
    default:
        return {{"status", 404}, {"body", R"({"total":3})"}};
    }
}

TEST_F(ReadingReportTest, TheTenthFailureInARowClosesAllAndEveryFurtherOneToo) {
    tabs.open(QStringLiteral("7"));
    tabs.open(QStringLiteral("8"));
    // The first nine failures in a row only count.
    for (int i = 0; i < 9; ++i) {
        scriptAnswer(failure(i));
        runReport();
        EXPECT_EQ(report.ActiveReadFailures(), i + 1);
        EXPECT_TRUE(tabs.closed.isEmpty()) << "failure " << i + 1;
    }
    scriptAnswer(failure(9));
    runReport();
    // The tenth closes both tabs, last first. The count then stays at 9 instead of reaching 10, so
    // every further failure closes again.
    EXPECT_EQ(tabs.closed, (QStringList{QStringLiteral("8"), QStringLiteral("7")}));
    EXPECT_EQ(report.ActiveReadFailures(), 9);

    // A book opened again is closed by the next report that gets no answer.
    tabs.closed.clear();
    tabs.open(QStringLiteral("5"));
    scriptAnswer(failure(10));
    runReport();
    EXPECT_EQ(tabs.closed, QStringList{QStringLiteral("5")});
    EXPECT_EQ(report.ActiveReadFailures(), 9);
}

TEST_F(ReadingReportTest, OneAnswerInBetweenStartsTheCountAgain) {
    ASSERT_TRUE(service->setState(QJsonObject{{"readings", QJsonObject{{"1201", QJsonArray{"7"}}}}}));
    tabs.open(QStringLiteral("7"));
    for (int i = 0; i < 9; ++i) {
        scriptAnswer(failure(i));
        runReport();
    }
    ASSERT_EQ(report.ActiveReadFailures(), 9);
    // Without a scripted answer the service answers from its state, where book 7 is listed for
    // user 1201 and the total of 1 matches the one tab.
    runReport(); // the service's own answer: book 7 is read
    EXPECT_EQ(report.ActiveReadFailures(), 0);
    for (int i = 0; i < 9; ++i) {
        scriptAnswer(failure(i));
        runReport();
    }
    EXPECT_EQ(report.ActiveReadFailures(), 9);
    EXPECT_TRUE(tabs.closed.isEmpty());
}

// --- answers against tabs that changed meanwhile ---

TEST_F(ReadingReportTest, ALateAnswerActsOnTheTabsOpenWhenItArrives) {
    tabs.open(QStringLiteral("7"));
    tabs.open(QStringLiteral("8"));
    tabs.open(QStringLiteral("9"));
    // Delayed by 300 ms, the answer lists book 9 alone with a total of 1.
    scriptAnswer({{"body", R"({"total":1,"rows":[{"id_buku":"9"}]})"}, {"delayMs", 300}});
    report.TimerCounterTimer();
    // While the service thinks: the user closes book 8 and opens book 10.
    tabs.userCloses(QStringLiteral("8"));
    tabs.open(QStringLiteral("10"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !report.reportRunning(); }, 60000));
    // Tabs are matched when the answer arrives. Books 7 and 10 close, last first, and book 8,
    // already closed by the user, is not closed again.
    EXPECT_EQ(tabs.closed, (QStringList{QStringLiteral("10"), QStringLiteral("7")}));
    EXPECT_EQ(tabs.books, QStringList{QStringLiteral("9")});
}

TEST_F(ReadingReportTest, ATabClosedDuringTheReportsClosesIsNotClosedAgain) {
    tabs.open(QStringLiteral("7"));
    tabs.open(QStringLiteral("8"));
    tabs.open(QStringLiteral("9"));
    // Closing book 9 shows a box; meanwhile the user closes book 8 and opens book 11.
    tabs.onClosed = [&](const QString& id) {
        if (id == QStringLiteral("9")) {
            tabs.userCloses(QStringLiteral("8"));
            tabs.open(QStringLiteral("11"));
        }
    };
    // CloseAll is handled directly and closes from the last tab. After 9 closes, the callback
    // removes 8 and opens 11, yet only 7 is closed next: neither the tab removed meanwhile nor the
    // one opened meanwhile is touched.
    report.OnReadingReport(Message::CloseAll, QString());
    EXPECT_EQ(tabs.closed, (QStringList{QStringLiteral("9"), QStringLiteral("7")}));
    EXPECT_EQ(tabs.books, QStringList{QStringLiteral("11")});
}

} // namespace
