// The annotation sync: the service's answer read by the member rules, the all-or-nothing replace,
// the upload body as a wire format, and both directions over real HTTPS to the local service.
#include "annot_db.h"

#include "annotations/annotation_sync.h"
#include "books/close_book_sync.h"
#include "platform/tasks.h"
#include "service/endpoints.h"
#include "service/json_members.h"
#include "store/user_store.h"
#include "support/local_service.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace annot;
using testsupport::ScriptedPrompts;

namespace {

// User 7 and book 1234 match the Baseline rows and the RECT macro, so the replace and upload
// filters select those rows.
const QString kUser = QStringLiteral("7");
const QString kBook = QStringLiteral("1234");
// The device id is sent as the uuid member of the upload body and as the uuid field of the
// download post.
const QString kDevice = QStringLiteral("0A1B2C3D");

// ---- reading rules of the answer's members ----

struct MemberCase {
    const char* name;
    const char* member; // the member's JSON value; nullptr: the member is missing
    // Expected result of integerMember for the value.
    qint32 integer;
    // Expected result of json::text, as UTF-8.
    const char* text;
};

// Lets gtest print a failing case by its name.
void PrintTo(const MemberCase& c, std::ostream* os) {
    *os << c.name;
}

class MemberRules : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberRules, ReadAsIntegerAndAsText) {
    const MemberCase& c = GetParam();
    // A null member builds an empty object so the key is absent; otherwise the value is spliced
    // into {"v":...}, e.g. "12.5" gives {"v":12.5}.
    const nlohmann::json item =
        c.member ? nlohmann::json::parse(std::string(R"({"v":)") + c.member + "}") : nlohmann::json::object();
    EXPECT_EQ(integerMember(item, "v"), c.integer);
    EXPECT_EQ(json::text(item, "v"), QString::fromUtf8(c.text));
}

// The cases pin integerMember: numbers and numeric text convert, other text, null and a missing
// key give 0, booleans give 1 or 0, a numeric fraction rounds half to even (12.5 to 12, 13.5 to
// 14) while fractional text gives 0, and 4294967308 keeps its low 32 bits, 4294967308 minus 2^32 =
// 12. json::text gives the value's text, or empty for null and missing.
INSTANTIATE_TEST_SUITE_P(
    Answer, MemberRules,
    ::testing::Values(MemberCase{"Number", "12", 12, "12"},
                      MemberCase{"TextHoldingANumber", R"("12")", 12, "12"},
                      MemberCase{"Letters", R"("abc")", 0, "abc"}, MemberCase{"Null", "null", 0, ""},
                      MemberCase{"Missing", nullptr, 0, ""}, MemberCase{"HalfDownToEven", "12.5", 12, "12.5"},
                      MemberCase{"HalfUpToEven", "13.5", 14, "13.5"}, MemberCase{"True", "true", 1, "true"},
                      MemberCase{"False", "false", 0, "false"}, MemberCase{"Negative", "-7", -7, "-7"},
                      MemberCase{"TextHoldingAFraction", R"("12.5")", 0, "12.5"},
                      MemberCase{"BeyondThirtyTwoBitsKeepsTheLowBits", "4294967308", 12, "4294967308"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what an answer asks for ----

struct AnswerCase {
    const char* name;
    const char* answer;
    DownloadAnswer::Kind kind;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerKinds : public ::testing::TestWithParam<AnswerCase> {};

// Only classification is checked here; no database is involved.
TEST_P(AnswerKinds, AreDecidedBeforeAnythingIsWritten) {
    EXPECT_EQ(readDownloadAnswer(QString::fromUtf8(GetParam().answer)).kind, GetParam().kind);
}

using K = DownloadAnswer::Kind;
// Code 201, as text or number, with an array isi gives Replace; another code or none gives Keep
// even with a usable isi; code 201 without an array isi, text that is not JSON, or truncated JSON
// gives Unusable. A non-object element is tolerated, but a comment member that is not an array, or
// a rectangle array holding a non-object item, anywhere in isi makes the whole answer Unusable.
INSTANTIATE_TEST_SUITE_P(
    Answer, AnswerKinds,
    ::testing::Values(
        AnswerCase{"CodeAsText", R"({"code":"201","isi":[]})", K::Replace},
        AnswerCase{"CodeAsNumber", R"({"code":201,"isi":[]})", K::Replace},
        AnswerCase{"OtherCode", R"({"code":"404","isi":[{"rectangle":[]}]})", K::Keep},
        AnswerCase{"NoCode", R"({"isi":[{"rectangle":[]}]})", K::Keep},
        AnswerCase{"CodeWithoutIsi", R"({"code":"201"})", K::Unusable},
        AnswerCase{"NullIsi", R"({"code":"201","isi":null})", K::Unusable},
        AnswerCase{"IsiNotAnArray", R"({"code":"201","isi":{"rectangle":[]}})", K::Unusable},
        AnswerCase{"NotJson", "<html>502 Bad Gateway</html>", K::Unusable},
        AnswerCase{"Truncated", R"({"code":"201","isi":[{"rectangle":[{"id_user":)", K::Unusable},
        AnswerCase{"ElementNotAnObject", R"({"code":"201","isi":["x"]})", K::Replace},
        AnswerCase{"SecondElementBroken", R"({"code":"201","isi":[{"rectangle":[]},{"comment":"none"}]})",
                   K::Unusable},
        AnswerCase{"ItemNotAnObject", R"({"code":"201","isi":[{"rectangle":[1]}]})", K::Unusable}),
    [](const auto& info) { return std::string(info.param.name); });

// Members arrive as a mix of numbers and numeric text and all read the same way; each item keeps
// its own id_user 99 and id_buku 5, and the parsed values carry no id_an or id_text.
TEST(AnswerItems, TakeEveryMemberInParameterOrderWithTheItemsOwnIds) {
    const DownloadAnswer a = readDownloadAnswer(QString::fromUtf8(
        R"({"code":"201","isi":[{"comment":[{"id_text":"77","id_user":"99","id_buku":5,"page_index":"2",)"
        R"("text_comment":"Catatan","an_left":1,"an_top":2,"an_right":3,"an_bottom":4,"font_color":"clRed",)"
        R"("font_name":"Tahoma","font_size":"9","font_style":"TFFF","p_left":5,"p_top":6,"p_right":7,"p_bottom":8}],)"
        R"("rectangle":[{"id_an":"3","id_user":"99","id_buku":"5","page_index":1,"an_type":"1","an_left":-1,)"
        R"("an_top":2,"an_right":3,"an_bottom":4,"p_left":5,"p_top":6,"p_right":7,"p_bottom":8}]}]})"));
    ASSERT_EQ(a.kind, K::Replace);
    ASSERT_EQ(a.elements.size(), 1u);
    // Both optionals are set because the element carries both members; a missing member would
    // leave its optional empty.
    ASSERT_TRUE(a.elements[0].rectangles && a.elements[0].comments);
    EXPECT_EQ(*a.elements[0].rectangles,
              (std::vector<ServiceRectangle>{{99, 5, 1, 1, {-1, 2, 3, 4}, {5, 6, 7, 8}}}));
    // A comment is read as user, book, page, text, the an_ box, the three font values with
    // font_size as an integer, then the p_ page rectangle.
    EXPECT_EQ(*a.elements[0].comments, (std::vector<ServiceComment>{{99,
                                                                     5,
                                                                     2,
                                                                     QStringLiteral("Catatan"),
                                                                     {1, 2, 3, 4},
                                                                     QStringLiteral("clRed"),
                                                                     QStringLiteral("Tahoma"),
                                                                     9,
                                                                     QStringLiteral("TFFF"),
                                                                     {5, 6, 7, 8}}}));
}

// ---- the replace ----

// The user's rows of the book, another user's and another book's, before each replace.
struct Baseline : annottest::AnnotDb {
    // Four rows: user 7's rectangle and note in book 1234, plus one rectangle for user 8 in book
    // 1234 and one for user 7 in book 99; only the first two belong to the replace's user and
    // book.
    Baseline() {
        const AnnRect page{0, 0, 800, 1100};
        insertRectangleRow(db, kUser, kBook, 1, 0, page, {1, 2, 3, 4});
        insertCommentRow(db, kUser, kBook, 1, QStringLiteral("lama"), page, {1, 2, 3, 4},
                         {QStringLiteral("clBlack"), QStringLiteral("Arial"), 8, QStringLiteral("FFFF")});
        insertRectangleRow(db, QStringLiteral("8"), kBook, 1, 0, page, {5, 5, 5, 5});
        insertRectangleRow(db, kUser, QStringLiteral("99"), 1, 0, page, {6, 6, 6, 6});
    }
};

// Listing lines for the Baseline rows, in the form user book page type | an box | page box, notes
// adding text and font values.
const QString kOldMine = QStringLiteral("7 1234 1 0 | 1 2 3 4 | 0 0 800 1100");
const QString kOtherUser = QStringLiteral("8 1234 1 0 | 5 5 5 5 | 0 0 800 1100");
const QString kOtherBook = QStringLiteral("7 99 1 0 | 6 6 6 6 | 0 0 800 1100");
const QString kOldNote = QStringLiteral("7 1234 1 lama | 1 2 3 4 | 0 0 800 1100 | clBlack Arial 8 FFFF");

struct ReplaceCase {
    const char* name;
    const char* contents; // the "isi" member
    // Expected listings after the replace, in table order.
    QStringList rectangles;
    QStringList comments;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

class Replace : public ::testing::TestWithParam<ReplaceCase> {};

// Each case's isi is wrapped in a code 201 answer, so every case must classify as Replace before
// replaceAnnotations runs.
TEST_P(Replace, StoresWhatTheElementsStatementsWouldInOrder) {
    Baseline t;
    const DownloadAnswer a = readDownloadAnswer(
        QStringLiteral(R"({"code":"201","isi":%1})").arg(QString::fromUtf8(GetParam().contents)));
    ASSERT_EQ(a.kind, K::Replace);
    replaceAnnotations(t.db, kUser, kBook, a.elements);
    EXPECT_EQ(t.rectangles(), GetParam().rectangles);
    EXPECT_EQ(t.comments(), GetParam().comments);
}

// Builds one rectangle item for user 7, book 1234 with the page index and an_left stringized into
// the JSON; every other member is fixed, so a stored row reads "7 1234 page 0 | left 2 3 4 | 0 0
// 10 10".
#define RECT(page, left)                                                                                     \
    R"({"id_user":"7","id_buku":"1234","page_index":")" #page R"(","an_type":"0","an_left":")" #left         \
    R"(","an_top":"2","an_right":"3","an_bottom":"4","p_left":"0","p_top":"0","p_right":"10","p_bottom":"10"})"

// A present rectangle array deletes the user's rectangles of the book and inserts its items, a
// present comment array does the same for notes, and a missing member leaves that table alone.
// Elements run in order, so in LastElementWithRectangleWins the third element's page 6 row
// replaces the first element's two rows, and the empty comment array clears the note. New rows
// list after the untouched rows of other users and books.
INSTANTIATE_TEST_SUITE_P(
    Answer, Replace,
    ::testing::Values(
        ReplaceCase{"EmptyIsiChangesNothing", "[]", {kOldMine, kOtherUser, kOtherBook}, {kOldNote}},
        ReplaceCase{"ElementWithoutCommentKeepsTheNotes",
                    "[{\"rectangle\":[" RECT(4, 40) "]}]",
                    {kOtherUser, kOtherBook, QStringLiteral("7 1234 4 0 | 40 2 3 4 | 0 0 10 10")},
                    {kOldNote}},
        ReplaceCase{"EmptyRectangleArrayDeletesTheUsersRectanglesOfTheBook",
                    R"([{"rectangle":[]}])",
                    {kOtherUser, kOtherBook},
                    {kOldNote}},
        ReplaceCase{"LastElementWithRectangleWins",
                    "[{\"rectangle\":[" RECT(4, 40) "," RECT(
                        5, 50) "]},{\"comment\":[]},{\"rectangle\":[" RECT(6, 60) "]}]",
                    {kOtherUser, kOtherBook, QStringLiteral("7 1234 6 0 | 60 2 3 4 | 0 0 10 10")},
                    {}},
        ReplaceCase{
            "ItemsKeepTheirOwnIds",
            R"([{"comment":[{"id_user":99,"id_buku":5,"page_index":2,"text_comment":"x","font_size":7.5}]}])",
            {kOldMine, kOtherUser, kOtherBook},
            {QStringLiteral("99 5 2 x | 0 0 0 0 | 0 0 0 0 |   8 ")}}),
    [](const auto& info) { return std::string(info.param.name); });

#undef RECT

// The trigger aborts only the 'boom' insert, so the failure comes after the rectangle array and
// the 'ok' note were already written within the same replace.
TEST(Replace, ADatabaseErrorHalfwayLeavesThePreviousRowsExactly) {
    Baseline t;
    // The second note's insert fails after the rectangles were replaced and the first note stored.
    t.db.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON anotasi_comment WHEN NEW.text_comment = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const QStringList rectanglesBefore = t.rectangles();
    const QStringList commentsBefore = t.comments();
    const DownloadAnswer a = readDownloadAnswer(QString::fromUtf8(
        R"({"code":"201","isi":[{"rectangle":[{"id_user":7,"id_buku":1234}],"comment":[{"text_comment":"ok"},)"
        R"({"text_comment":"boom"}]}]})"));
    ASSERT_EQ(a.kind, K::Replace);
    // The DbError must reach the caller, and both listings must equal those taken before.
    EXPECT_THROW(replaceAnnotations(t.db, kUser, kBook, a.elements), DbError);
    EXPECT_EQ(t.rectangles(), rectanglesBefore);
    EXPECT_EQ(t.comments(), commentsBefore);
    // The lowest id_an is still 1, so the original rows survive under their old keys instead of
    // being inserted again.
    EXPECT_EQ(t.count(QStringLiteral("SELECT id_an FROM anotasi ORDER BY id_an LIMIT 1")), 1); // same keys
}

// ---- the upload body ----

TEST(UploadBody, IsTheWireFormatByteForByte) {
    // The expected body pins the upload format: root members code, iduser, id_buku and uuid, then
    // a single isi element with rectangle and comment arrays; every number is sent as a JSON
    // string, rows carry their keys id_an and id_text, and members keep a fixed order.
    annottest::AnnotDb t;
    insertRectangleRow(t.db, kUser, kBook, 3, 0, {10, 20, 810, 1120}, {-5, 250, 120, 90});
    insertRectangleRow(t.db, kUser, kBook, 4, 1, {10, 20, 810, 1120}, {30, 40, 92, 55});
    insertCommentRow(t.db, kUser, kBook, 4,
                     QStringLiteral("Kata \"kutip\" \\ garis\r\nbaru\tÉdisi ñ – 読\x01"), {10, 20, 810, 1120},
                     {30, 40, 92, 55},
                     {QStringLiteral("clRed"), QStringLiteral("Segoe UI"), 10, QStringLiteral("TFTF")});
    // An empty note text and a missing font name are left out of their row.
    insertCommentRow(t.db, kUser, kBook, 5, QString(), {0, 0, 800, 1100}, {1, 2, 3, 4},
                     {QStringLiteral("clBlack"), QStringLiteral("Arial"), 8, QStringLiteral("FFFF")});
    t.db.exec(QStringLiteral("UPDATE anotasi_comment SET font_name = NULL WHERE page_index = 5;"));
    // Another user's and another book's rows stay out.
    insertRectangleRow(t.db, QStringLiteral("8"), kBook, 3, 0, {0, 0, 1, 1}, {0, 0, 1, 1});
    // Book 12345 begins with 1234, yet its row must stay out of the body just as user 8's does.
    insertRectangleRow(t.db, kUser, QStringLiteral("12345"), 3, 0, {0, 0, 1, 1}, {0, 0, 1, 1});

    const QByteArray expected =
        R"({"code":"201","iduser":"7","id_buku":"1234","uuid":"0A1B2C3D","isi":[{"rectangle":[)"
        R"({"id_an":"1","id_user":"7","id_buku":"1234","page_index":"3","an_type":"0","an_left":"-5","an_top":"250",)"
        R"("an_right":"120","an_bottom":"90","p_left":"10","p_top":"20","p_right":"810","p_bottom":"1120"},)"
        R"({"id_an":"2","id_user":"7","id_buku":"1234","page_index":"4","an_type":"1","an_left":"30","an_top":"40",)"
        R"("an_right":"92","an_bottom":"55","p_left":"10","p_top":"20","p_right":"810","p_bottom":"1120"}],)"
        R"("comment":[{"id_text":"1","id_user":"7","id_buku":"1234","page_index":"4",)"
        R"("text_comment":"Kata \"kutip\" \\ garis\r\nbaru\tÉdisi ñ – 読\u0001","an_left":"30","an_top":"40",)"
        R"("an_right":"92","an_bottom":"55","font_color":"clRed","font_name":"Segoe UI","font_size":"10",)"
        R"("font_style":"TFTF","p_left":"10","p_top":"20","p_right":"810","p_bottom":"1120"},)"
        R"({"id_text":"2","id_user":"7","id_buku":"1234","page_index":"5","an_left":"1","an_top":"2","an_right":"3",)"
        R"("an_bottom":"4","font_color":"clBlack","font_size":"8","font_style":"FFFF","p_left":"0","p_top":"0",)"
        R"("p_right":"800","p_bottom":"1100"}]}]})";
    // Rows appear in key order, so id_an 1 and 2 and id_text 1 and 2 follow insertion order.
    EXPECT_EQ(uploadBody(t.db, kUser, kBook, kDevice), expected);
}

// Even with an empty user id and no rows, the body keeps all four root members and one isi element
// holding two empty arrays.
TEST(UploadBody, ABookWithoutRowsStillSendsBothArraysAndEveryRootMember) {
    annottest::AnnotDb t;
    EXPECT_EQ(uploadBody(t.db, QString(), kBook, kDevice),
              QByteArray(R"({"code":"201","iduser":"","id_buku":"1234","uuid":"0A1B2C3D",)"
                         R"("isi":[{"rectangle":[],"comment":[]}]})"));
}

// The stored text holds bytes that are not valid UTF-8; the body must still parse as JSON, each
// invalid byte becoming U+FFFD, whose UTF-8 form is EF BF BD.
TEST(UploadBody, StoredBytesThatAreNotUtf8AreReplacedAndTheBodyStaysJson) {
    annottest::AnnotDb t;
    t.db.exec(QStringLiteral("INSERT INTO anotasi_comment(id_user,id_buku,text_comment) "
                             "VALUES(7,1234,CAST(X'41FF42C3' AS TEXT));"));
    const QByteArray body = uploadBody(t.db, kUser, kBook, kDevice);
    EXPECT_TRUE(nlohmann::json::accept(body.toStdString())) << body.toStdString();
    EXPECT_TRUE(body.contains("\"text_comment\":\"A\xEF\xBF\xBD"
                              "B\xEF\xBF\xBD\""))
        << body.toStdString();
}

// ---- against the local service ----

class SyncService : public testsupport::ServiceSuite {
protected:
    // Each test starts the local service, then builds the sync over the Baseline database, the
    // scripted prompts and a user whose id is 1201.
    void SetUp() override {
        ServiceSuite::SetUp();
        user.UserId = QStringLiteral("1201");
        sync = AnnotationSync::create(prompts, t.db, kDevice, user);
    }
    // Releasing the sync here drops it before the database, prompts and user it was built from are
    // destroyed.
    void TearDown() override { sync.reset(); }

    // Starts the download as an opening tab does and lets it finish and report.
    void download(const QString& bookId) {
        // The download runs on the shared task pool, so the pool is drained and pending events
        // processed, letting queued results reach the spy and the prompts before any check.
        sync->getAnotasi(bookId);
        tasks::sharedPool()->waitForDone();
        QCoreApplication::processEvents();
    }
    QJsonArray requests(const QString& path) const { return service->requests(path); }

    // Declared before sync, so even without TearDown the sync would be destroyed first.
    Baseline t;
    ScriptedPrompts prompts;
    SignedInUser user;
    std::shared_ptr<AnnotationSync> sync;
};

struct FailureCase {
    const char* name;
    QJsonObject script;  // the download's answer; empty: no script, the service's own
    bool breakDatabase;  // the second note's insert is refused
    QStringList prompts; // "caption: text"
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadFailures : public SyncService, public ::testing::WithParamInterface<FailureCase> {};

// Each failure must leave both tables as they were, emit no annotationsReplaced, and show exactly
// the listed prompt lines.
TEST_P(DownloadFailures, LeaveThePreviousRowsAndShowTheirText) {
    const FailureCase& c = GetParam();
    if (!c.script.isEmpty()) {
        ASSERT_TRUE(service->script(endpoints::kGetAnnotations, c.script));
    }
    // The trigger plus a service state holding user 7's book with an 'ok' and a 'boom' note make
    // the service's own answer valid, so the failure comes from the database halfway through the
    // replace.
    if (c.breakDatabase) {
        t.db.exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON anotasi_comment WHEN NEW.text_comment = "
                           "'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        ASSERT_TRUE(service->setState(QJsonObject{
            {QStringLiteral("annotations"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("iduser"), QStringLiteral("7")},
                 {QStringLiteral("idbuku"), kBook},
                 {QStringLiteral("rectangle"), QJsonArray{QJsonObject{}}},
                 {QStringLiteral("comment"),
                  QJsonArray{QJsonObject{{QStringLiteral("text_comment"), QStringLiteral("ok")}},
                             QJsonObject{{QStringLiteral("text_comment"), QStringLiteral("boom")}}}}}}}}));
    }
    // Set after the script and state and before the rows are captured, so the download asks for
    // user 7, whose set the service state holds.
    user.UserId = kUser;
    const QStringList rectanglesBefore = t.rectangles();
    const QStringList commentsBefore = t.comments();
    QSignalSpy replaced(sync.get(), &AnnotationSync::annotationsReplaced);

    download(kBook);

    EXPECT_EQ(prompts.lines(), c.prompts);
    EXPECT_EQ(t.rectangles(), rectanglesBefore);
    EXPECT_EQ(t.comments(), commentsBefore);
    EXPECT_EQ(replaced.count(), 0);
}

// Transport failures: an empty body, HTTP 500 or a dropped connection.
const QStringList kConnection{QStringLiteral("ERROR CODES: [Error Connection]")};
// A readable but unusable answer or a failed replace; the caption is empty.
const QStringList kGettingAnnotation{QStringLiteral(": Error Getting Annotation")};

// OtherCode expects no prompt: a Keep answer is silent and leaves the rows, while a non-JSON body
// counts as unusable, not as a connection error.
INSTANTIATE_TEST_SUITE_P(
    Answer, DownloadFailures,
    ::testing::Values(
        FailureCase{"EmptyAnswer", {{"body", ""}}, false, kConnection},
        FailureCase{"ServerError", {{"status", 500}, {"body", "oops"}}, false, kConnection},
        FailureCase{"Dropped", {{"drop", true}}, false, kConnection},
        FailureCase{"NotJson", {{"body", "<html>Maintenance</html>"}}, false, kGettingAnnotation},
        FailureCase{"OtherCode", {{"body", R"({"code":"404","isi":[{"rectangle":[]}]})"}}, false, {}},
        FailureCase{"CodeWithoutIsi", {{"body", R"({"code":"201"})"}}, false, kGettingAnnotation},
        FailureCase{"SecondElementBroken",
                    {{"body", R"({"code":"201","isi":[{"rectangle":[],"comment":[]},{"rectangle":{}}]})"}},
                    false,
                    kGettingAnnotation},
        FailureCase{"DatabaseErrorHalfway", {}, true, kGettingAnnotation}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer's row is for user 1201, the id the sync was built with.
TEST_F(SyncService, DownloadPostsTheFieldsInOrderAndReportsTheReplacedBook) {
    ASSERT_TRUE(service->script(
        endpoints::kGetAnnotations,
        {{"body",
          R"({"code":201,"isi":[{"rectangle":[{"id_user":"1201","id_buku":"1234","page_index":2}]}]})"}}));
    QSignalSpy replaced(sync.get(), &AnnotationSync::annotationsReplaced);

    download(kBook);

    // The service logs each request; exactly one post must reach the annotations endpoint, with
    // form fields iduser, id_buku and uuid in that order.
    const QJsonArray posts = requests(endpoints::kGetAnnotations);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0][QStringLiteral("fields")].toArray(),
              (QJsonArray{QJsonArray{QStringLiteral("iduser"), QStringLiteral("1201")},
                          QJsonArray{QStringLiteral("id_buku"), kBook},
                          QJsonArray{QStringLiteral("uuid"), kDevice}}));
    // annotationsReplaced carries the book id as its first argument.
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(0).toString(), kBook);
    // The service's answer is for user 1201: user 7's rows of the book stay, 1201's are the answer's.
    EXPECT_TRUE(t.rectangles().contains(kOldMine));
    // Members missing from the answer's item are stored as 0, an_type included.
    EXPECT_TRUE(t.rectangles().contains(QStringLiteral("1201 1234 2 0 | 0 0 0 0 | 0 0 0 0")));
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

// Round trip: a note with quotes, CR LF, backslash and an accented letter is uploaded on close,
// both tables are emptied, and the download must rebuild user 7's rows exactly.
TEST_F(SyncService, CloseUploadsThenReopenBringsTheSameRowsBack) {
    user.UserId = kUser;
    insertCommentRow(t.db, kUser, kBook, 2, QStringLiteral("Catatan \"penting\"\r\n\\ é"), {0, 0, 800, 1100},
                     {10, 20, 70, 35},
                     {QStringLiteral("$00FF0000"), QStringLiteral("Tahoma"), 12, QStringLiteral("TFFF")});
    // Only user 7's rows of book 1234 are uploaded, so only they can come back; the rectangles of
    // user 8 and of book 99 are left out of the comparison.
    const QStringList rectanglesBefore =
        t.rectangles().filter(QRegularExpression(QStringLiteral("^7 1234 ")));
    const QStringList commentsBefore = t.comments();

    // The close task of the tab: the last page first, then the whole set.
    CloseBookSyncTask(CloseBookSync{kBook, QStringLiteral("7001"), kUser, 3}, prompts, *sync);
    // An empty path gives the whole request log in order: the last-page save, then the upload.
    QJsonArray log = requests(QString());
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][QStringLiteral("path")].toString(), endpoints::kSaveLastPage);
    EXPECT_EQ(log[1][QStringLiteral("path")].toString(), endpoints::kInsertAnnotations);
    EXPECT_EQ(log[1][QStringLiteral("contentType")].toString(),
              QStringLiteral("application/json; charset=utf-8"));
    // The upload must be sent as UTF-8 JSON and equal uploadBody's bytes for the same user, book
    // and device.
    EXPECT_EQ(log[1][QStringLiteral("body")].toString().toUtf8(), uploadBody(t.db, kUser, kBook, kDevice));

    // Clearing both tables means anything present after the download came from the service.
    t.db.exec(QStringLiteral("DELETE FROM anotasi; DELETE FROM anotasi_comment;"));
    QSignalSpy replaced(sync.get(), &AnnotationSync::annotationsReplaced);
    download(kBook);

    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(t.rectangles(), rectanglesBefore);
    EXPECT_EQ(t.comments(), commentsBefore);
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

// An upload with no rows still replaces the service's set for user 1201 and book 1003, so the
// reopen download answers with empty arrays and clears the rectangle inserted locally afterwards.
TEST_F(SyncService, ABookWithoutRowsIsUploadedEmptyAndThenEmptiesTheLocalSetOnReopen) {
    CloseBookSyncTask(
        CloseBookSync{QStringLiteral("1003"), QStringLiteral("7001"), QStringLiteral("1201"), 0}, prompts,
        *sync);
    const QJsonArray uploads = requests(endpoints::kInsertAnnotations);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0][QStringLiteral("body")].toString(),
              QStringLiteral(R"({"code":"201","iduser":"1201","id_buku":"1003","uuid":"0A1B2C3D",)"
                             R"("isi":[{"rectangle":[],"comment":[]}]})"));

    insertRectangleRow(t.db, QStringLiteral("1201"), QStringLiteral("1003"), 0, 0, {0, 0, 1, 1},
                       {0, 0, 1, 1});
    download(QStringLiteral("1003"));
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM anotasi WHERE id_user = 1201")), 0);
}

// With anotasi dropped, the close task fails at the count, shows its "[Error]" box and sends no
// upload.
TEST_F(SyncService, AFailedCountShowsItsBoxAndUploadsNothing) {
    t.db.exec(QStringLiteral("DROP TABLE anotasi;"));
    CloseBookSyncTask(CloseBookSync{kBook, QStringLiteral("7001"), kUser, std::nullopt}, prompts, *sync);
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("[Error]: Terjadi Kesalahan Program")});
    EXPECT_TRUE(requests(endpoints::kInsertAnnotations).isEmpty());
}

// With anotasi intact, the failure falls to the reading of the rows, whose box caption is
// "[ERROR]" rather than "[Error]"; again nothing is uploaded.
TEST_F(SyncService, AFailedReadingOfTheRowsShowsItsBoxAndUploadsNothing) {
    t.db.exec(QStringLiteral("DROP TABLE anotasi_comment;"));
    CloseBookSyncTask(CloseBookSync{kBook, QStringLiteral("7001"), kUser, std::nullopt}, prompts, *sync);
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("[ERROR]: Terjadi Kesalahan Program")});
    EXPECT_TRUE(requests(endpoints::kInsertAnnotations).isEmpty());
}

// The upload is called directly, without the close task; an HTTP 500 answer must still be
// requested once and show no prompt.
TEST_F(SyncService, AFailedUploadShowsNothing) {
    ASSERT_TRUE(service->script(endpoints::kInsertAnnotations, {{"status", 500}, {"body", "oops"}}));
    sync->UploadAnnotations(kBook, kUser);
    EXPECT_EQ(requests(endpoints::kInsertAnnotations).size(), 1);
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

} // namespace
