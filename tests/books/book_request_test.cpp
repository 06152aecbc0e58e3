// The book request's task and end handler against the local service, the prompts checked exactly.
#include "books/book_request.h"
#include "service/endpoints.h"
#include "support/local_service.h"
#include "support/nested_json.h"
#include "support/scripted_prompts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::LocalService;
using testsupport::ScriptedPrompts;

namespace {

// Checks the book request against the local service in two steps. ReadRequestTask posts the record
// request, and OnReadRequestDone turns its state into a PendingBook or into prompts. The fixture's
// request helper runs both in order for user 1201 and device 0A1B2C3D. Each test then reads back
// what was posted, the record returned and the exact prompt lines. The suites cover a book already
// open in a tab, failing or odd answers, and file names that must be plain; a last test builds the
// download URL from a file name.
class BookRequestTest : public testsupport::ServiceSuite {
protected:
    // Runs the task and then its end handler, one after the other. An empty optional means no
    // record, and the reason is left in prompts.
    std::optional<PendingBook> request(const QString& id, const QStringList& openIds = {}) {
        const ReadRequestState state =
            ReadRequestTask(id, openIds, QStringLiteral("1201"), QStringLiteral("0A1B2C3D"), prompts);
        return OnReadRequestDone(state, prompts);
    }
    // Counts the requests the service recorded at the book record endpoint, so 0 shows that a
    // refused book never reached it.
    int posts() const { return static_cast<int>(service->requests(endpoints::kBookRecord).size()); }

    ScriptedPrompts prompts;
};

// The open-book test compares the id texts exactly and posts nothing for a book in a tab.
struct OpenCase {
    // Used as the test's name and, through PrintTo, in failure output.
    const char* name;
    QString requested;
    QStringList open;
    // True when the request must reach the service; false when an open tab refuses it.
    bool posted;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenBookTest : public BookRequestTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenBookTest, RefusedOnlyForTheExactIdOfAnOpenTab) {
    const OpenCase& c = GetParam();
    const std::optional<PendingBook> book = request(c.requested, c.open);
    // Exactly one post when the book is allowed, and none when it is refused.
    EXPECT_EQ(posts(), c.posted ? 1 : 0);
    if (c.posted) {
        EXPECT_FALSE(prompts.lines().contains(QStringLiteral("Perhatian: Anda Sedang Membaca Buku Ini")));
        const QJsonArray fields = service->requests(endpoints::kBookRecord)
                                      .first()
                                      .toObject()
                                      .value(QStringLiteral("fields"))
                                      .toArray();
        // The first posted field pairs idbuku with the requested text unchanged, so 01001 goes out
        // with its leading zero.
        EXPECT_EQ(fields.first(), (QJsonArray{"idbuku", c.requested}));
    } else {
        // A refused request shows this one line and nothing more.
        EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("Perhatian: Anda Sedang Membaca Buku Ini")});
        EXPECT_FALSE(book);
    }
}

// Ids are compared as whole texts. 1001 is refused when it sits in the third of three tabs, but
// 01001 next to an open 1001 and 1001 next to 10011 are both let through.
INSTANTIATE_TEST_SUITE_P(
    Books, OpenBookTest,
    ::testing::Values(OpenCase{"NoTabOpen", QStringLiteral("1001"), {}, true},
                      OpenCase{"OpenInTheLastOfThreeTabs",
                               QStringLiteral("1001"),
                               {QStringLiteral("1002"), QStringLiteral("1003"), QStringLiteral("1001")},
                               false},
                      OpenCase{
                          "LeadingZeroIsAnotherId", QStringLiteral("01001"), {QStringLiteral("1001")}, true},
                      OpenCase{"OtherBooksOpen",
                               QStringLiteral("1001"),
                               {QStringLiteral("1002"), QStringLiteral("10011")},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookRequestTest, PostsTheFourFieldsInOrderAndReadsTheRecord) {
    const std::optional<PendingBook> book = request(QStringLiteral("1003"));
    const QJsonArray posted = service->requests(endpoints::kBookRecord);
    // One request only, and the order of its fields is part of the check.
    ASSERT_EQ(posted.size(), 1);
    const QJsonArray fields = posted[0].toObject().value(QStringLiteral("fields")).toArray();
    // The order is idbuku, iduser, idmitra, then hddid; the book, user and device are the values
    // the request helper passed.
    EXPECT_EQ(fields, (QJsonArray{QJsonArray{"idbuku", "1003"}, QJsonArray{"iduser", "1201"},
                                  QJsonArray{"idmitra", "67"}, QJsonArray{"hddid", "0A1B2C3D"}}));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->title, QStringLiteral("Cerita Rakyat: Malin Kundang & Timun Mas"));
    EXPECT_EQ(book->fileName, QStringLiteral("buku-1003.pdf"));
    EXPECT_EQ(book->pageTotal, 22);
    EXPECT_EQ(book->romanPageCount, 2);
    EXPECT_EQ(book->bookId, 1003);
    // The service hands out the reading id, so only a lower bound is checked.
    EXPECT_GE(book->readingId, 7001);
}

// What the user sees when the service fails, in the order the tests are made; no record comes back.
struct FailureCase {
    const char* name;
    // The service's script for the record endpoint: drop the connection, or answer with a chosen
    // status and body.
    QJsonObject script;
    // The prompt lines expected, in the order they are shown.
    QStringList shown;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestFailureTest : public BookRequestTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RequestFailureTest, ShowsItsTextsAndGivesNoRecord) {
    // The endpoint is scripted before the request, so the failure applies to this call.
    ASSERT_TRUE(service->script(endpoints::kBookRecord, GetParam().script));
    EXPECT_FALSE(request(QStringLiteral("1001")));
    EXPECT_EQ(prompts.lines(), GetParam().shown);
}

const QString kE009 = QStringLiteral("ERROR CODES: [E009] - Error Connection");
const QString kE010 = QStringLiteral("ERROR: [E010] - Tidak Ada Respon Dari Server");

// A dropped connection, status 500 or an empty body shows E009 then E010. An answer that arrives
// but is not a JSON object shows E010 alone; this includes HTML, a bare array and the title built
// by nestedArrays(70000). For an object whose code is not exactly PC04000 (letter case counts), or
// that has no code, the text after "Perhatian: " is its msg. Without a msg that text is empty.
INSTANTIATE_TEST_SUITE_P(
    Books, RequestFailureTest,
    ::testing::Values(
        FailureCase{"ConnectionDropped", {{"drop", true}}, {kE009, kE010}},
        FailureCase{"ServerError", {{"status", 500}, {"body", "oops"}}, {kE009, kE010}},
        FailureCase{"EmptyAnswer", {{"body", ""}}, {kE009, kE010}},
        FailureCase{"NotJson", {{"body", "<html>Maintenance</html>"}, {"contentType", "text/html"}}, {kE010}},
        FailureCase{"JsonButNotAnObject", {{"body", "[\"PC04000\"]"}}, {kE010}},
        FailureCase{
            "NestedWithoutEnd",
            {{"body", QStringLiteral("{\"code\":\"PC04000\",\"nmfile\":\"buku-1001.pdf\",\"judul\":%1}")
                          .arg(testsupport::nestedArrays(70000))}},
            {kE010}},
        FailureCase{"OtherCodeWithMessage",
                    {{"body", R"({"code":"PC04001","msg":"Kuota baca habis","nmfile":"buku-1001.pdf"})"}},
                    {QStringLiteral("Perhatian: Kuota baca habis")}},
        FailureCase{"CodeWithOtherCase",
                    {{"body", R"({"code":"pc04000","msg":"Tidak"})"}},
                    {QStringLiteral("Perhatian: Tidak")}},
        FailureCase{"MissingCode",
                    {{"body", R"({"msg":"Tanpa kode","nmfile":"buku-1001.pdf"})"}},
                    {QStringLiteral("Perhatian: Tanpa kode")}},
        FailureCase{"MissingMessage", {{"body", R"({"code":"PC04404"})"}}, {QStringLiteral("Perhatian: ")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookRequestTest, MissingKeysReadAsEmptyTextOrZeroAndNumbersAsTheirText) {
    // Every value has a type other than the one read: judul is a number, haltotal is text,
    // halromawi is 2.5 and lastid is true.
    ASSERT_TRUE(
        service->script(endpoints::kBookRecord,
                        {{"body", R"({"code":"PC04000","nmfile":"x.pdf","judul":1984,"haltotal":"28",)"
                                  R"("halromawi":2.5,"lastid":true,"tahunterbit":2019})"}}));
    const std::optional<PendingBook> book = request(QStringLiteral("1001"));
    ASSERT_TRUE(book);
    EXPECT_TRUE(prompts.lines().isEmpty());
    // A number read as text gives its digits: judul 1984 becomes "1984", and tahunterbit 2019
    // becomes "2019".
    EXPECT_EQ(book->title, QStringLiteral("1984"));
    EXPECT_EQ(book->year, QStringLiteral("2019"));
    // The text "28" is read as the number 28.
    EXPECT_EQ(book->pageTotal, 28);
    EXPECT_EQ(book->romanPageCount, 2); // half to even
    // lastid true reads as 1.
    EXPECT_EQ(book->readingId, 1);
    // With no idbuku in the answer the id is 0, and each absent text key below reads as empty.
    EXPECT_EQ(book->bookId, 0);
    EXPECT_TRUE(book->publisher.isEmpty());
    EXPECT_TRUE(book->author.isEmpty());
    EXPECT_TRUE(book->bibliography.isEmpty());
    EXPECT_TRUE(book->isbn.isEmpty());
    EXPECT_TRUE(book->imageFile.isEmpty());
}

// A file name that is not a plain name is refused with its own message: nothing may be written or
// fetched outside the content folder.
struct NameCase {
    const char* name;
    QString nmfile;
    // Whether the name must be taken as a plain file name.
    bool plain;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class FileNameTest : public BookRequestTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameTest, OnlyAPlainNameGivesARecord) {
    // A minimal successful answer, so the file name alone decides the outcome.
    QJsonObject answer{{"code", "PC04000"}, {"idbuku", 1001}, {"nmfile", GetParam().nmfile}};
    ASSERT_TRUE(service->script(endpoints::kBookRecord,
                                {{"body", QString::fromUtf8(QJsonDocument(answer).toJson())}}));
    const std::optional<PendingBook> book = request(QStringLiteral("1001"));
    // isPlainFileName is also checked directly, so the helper and the end handler must agree on
    // every case.
    EXPECT_EQ(isPlainFileName(GetParam().nmfile), GetParam().plain);
    if (GetParam().plain) {
        ASSERT_TRUE(book);
        EXPECT_EQ(book->fileName, GetParam().nmfile);
        EXPECT_TRUE(prompts.lines().isEmpty());
    } else {
        EXPECT_FALSE(book);
        // A refused name shows E011 alone and gives no record.
        EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("ERROR: [E011] - Nama File Buku Tidak Valid")});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Books, FileNameTest,
    ::testing::Values(NameCase{"Plain", QStringLiteral("buku-1001.pdf"), true},
                      NameCase{"SpacesAndAccents", QStringLiteral("Édisi kedua #2.pdf"), true},
                      NameCase{"DotsInside", QStringLiteral("..buku..pdf"), true},
                      NameCase{"Empty", QString(), false}, NameCase{"Dot", QStringLiteral("."), false},
                      NameCase{"DotDot", QStringLiteral(".."), false},
                      NameCase{"ParentPath", QStringLiteral("../buku.pdf"), false},
                      NameCase{"AbsolutePath", QStringLiteral("/etc/passwd"), false},
                      NameCase{"SubFolder", QStringLiteral("a/buku.pdf"), false},
                      NameCase{"Backslash", QStringLiteral("..\\buku.pdf"), false},
                      NameCase{"NewLine", QStringLiteral("buku\n.pdf"), false},
                      NameCase{"Nul", QStringLiteral("buku") + QChar(0) + QStringLiteral(".pdf"), false},
                      NameCase{"Delete", QStringLiteral("buku\x7f.pdf"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BookDownloadUrl, PercentEncodesTheFileName) {
    // Sets the service base in the process environment; it stays set for later tests in the same
    // program.
    qputenv("MIRAVESTA_SERVICE_URL", "https://example.test:8443");
    // The name is percent-encoded from UTF-8: É becomes %C3%89, a space %20, # %23 and ? %3F, so
    // none of them is read as part of the address's structure.
    EXPECT_EQ(bookDownloadUrl(QStringLiteral("Édisi kedua #2?.pdf")).toEncoded(),
              QByteArray("https://example.test:8443/pc/jqv/%C3%89disi%20kedua%20%232%3F.pdf"));
    // ASCII letters, digits, dash and dot pass through unchanged.
    EXPECT_EQ(bookDownloadUrl(QStringLiteral("buku-1001.pdf")).toEncoded(),
              QByteArray("https://example.test:8443/pc/jqv/buku-1001.pdf"));
}

} // namespace
