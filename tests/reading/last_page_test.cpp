/*
 * Tests the last-page store and query in lastpage. updateHalTerakhir keeps one page_bookmark row
 * per user and book, holding the latest page, and reports one error line through the prompts when
 * the table is unusable. pageFromAnswer takes the page out of a service answer, falling back to 0.
 * fetchLastPage logs its trace line even when it gets no usable answer. Each BookmarkTest opens a
 * fresh database file inside a temporary directory and creates the schema before any call.
 */
#include "reading/last_page.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/nested_json.h"
#include "support/scripted_prompts.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::ScriptedPrompts;

class BookmarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A temporary directory that could not be made stops SetUp before the database is opened.
        ASSERT_TRUE(dir.isValid());
        // The database file lies inside the temporary directory, so it goes away with the fixture.
        db = Database::open(dir.filePath(QStringLiteral("db")));
        schema::create(db);
    }
    // Reads every bookmark as text in id_bookmark order. An update in place keeps a row's first
    // position, while a new user and book pair appends a row.
    QList<QStringList> rows() {
        QList<QStringList> out;
        Statement q = db.prepare(
            QStringLiteral("SELECT id_user, id_buku, page_index FROM page_bookmark ORDER BY id_bookmark"));
        while (q.step())
            out << QStringList{q.text(0), q.text(1), q.text(2)};
        return out;
    }
    QTemporaryDir dir;
    Database db;
    ScriptedPrompts prompts;
};

// The fourth call overwrites page 7 of user 55 and book 101 with 3 instead of adding a row, so
// that pair stays first. The two calls with an empty user share one row that ends at page 5.
TEST_F(BookmarkTest, OneRowPerUserAndBookHoldingTheLatestPage) {
    lastpage::updateHalTerakhir(db, prompts, QStringLiteral("55"), QStringLiteral("101"), 7);
    lastpage::updateHalTerakhir(db, prompts, QStringLiteral("55"), QStringLiteral("102"), 2);
    lastpage::updateHalTerakhir(db, prompts, QStringLiteral("56"), QStringLiteral("101"), 9);
    lastpage::updateHalTerakhir(db, prompts, QStringLiteral("55"), QStringLiteral("101"), 3);
    // No signed-in user (after a log-out with a tab open) still keeps its own row.
    lastpage::updateHalTerakhir(db, prompts, QString(), QStringLiteral("101"), 4);
    lastpage::updateHalTerakhir(db, prompts, QString(), QStringLiteral("101"), 5);
    EXPECT_EQ(rows(), (QList<QStringList>{
                          {"55", "101", "3"}, {"55", "102", "2"}, {"56", "101", "9"}, {"", "101", "5"}}));
    // If the check fails, the streamed prompt lines show what was unexpectedly prompted.
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

TEST_F(BookmarkTest, UnusableTableShowsTheErrorAndWritesNothing) {
    // Dropping the table makes the write fail, which the next call must report rather than ignore.
    db.exec(QStringLiteral("DROP TABLE page_bookmark;"));
    lastpage::updateHalTerakhir(db, prompts, QStringLiteral("55"), QStringLiteral("101"), 7);
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("Error: Gagal Menyimpan Halaman Terakhir")});
}

struct AnswerCase {
    const char* name;
    QString answer;
    int page;
};

// Lets gtest print the case name instead of a byte dump in failure messages.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class LastPageAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(LastPageAnswer, NamesThePageOrNothing) {
    EXPECT_EQ(lastpage::pageFromAnswer(GetParam().answer), GetParam().page);
}

// A number given as text counts, and page 0 is a valid result. Missing, null, non-numeric,
// non-JSON and empty answers give 0, as does a page next to the nestedArrays(70000) value.
INSTANTIATE_TEST_SUITE_P(
    Answers, LastPageAnswer,
    ::testing::Values(
        AnswerCase{"Number", R"({"code":"200","page":12})", 12},
        AnswerCase{"TextHoldingANumber", R"({"page":"12"})", 12}, AnswerCase{"FirstPage", R"({"page":0})", 0},
        AnswerCase{"Missing", R"({"code":"200"})", 0}, AnswerCase{"Null", R"({"page":null})", 0},
        AnswerCase{"Letters", R"({"page":"dua"})", 0}, AnswerCase{"NotJson", "<html>502</html>", 0},
        AnswerCase{"Empty", "", 0},
        AnswerCase{"NestedWithoutEnd",
                   QStringLiteral("{\"page\":3,\"x\":%1}").arg(testsupport::nestedArrays(70000)), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The last-page request leaves its trace for a developer who switches the reading category's debug
// lines on, whether or not the service answers.
QStringList traced;
// Installed as the Qt message handler, it collects only debug lines of the reading category and
// drops every other level or category.
void keepTrace(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg && QByteArray(context.category) == "miravesta.reading")
        traced << text;
}

TEST(LastPageQuery, LogsHttpReqCreatedWhenItsRequestIsMade) {
    qputenv("MIRAVESTA_SERVICE_URL", "https://127.0.0.1:9");
    QLoggingCategory::setFilterRules(QStringLiteral("miravesta.reading.debug=true"));
    // The previous handler and filter rules are restored before any check, so a failing
    // expectation cannot leave the capture active for later tests.
    const QtMessageHandler previous = qInstallMessageHandler(keepTrace);
    testsupport::ScriptedPrompts prompts;
    // The service address comes from the environment variable set above.
    const int page = lastpage::fetchLastPage(prompts, QStringLiteral("1201"), QStringLiteral("1001"));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // With no usable answer the page falls back to 0, yet the trace line is still logged exactly
    // once.
    EXPECT_EQ(page, 0);
    EXPECT_EQ(traced, QStringList{QStringLiteral("HTTP REQ CREATED")});
}

} // namespace
