/*
 * Tests PostRequest and the update check built on it against a LocalService that answers each
 * endpoint from a JSON script and records the requests it gets. Each test scripts an answer,
 * posts, then checks the returned text and the lines that ScriptedPrompts recorded. Every failure
 * comes back as an empty string. A prompt appears only when the error text passed in is non-empty.
 * The update-check tests add a RecordingStarter, which keeps the program and arguments the check
 * would start so that nothing is launched.
 */
#include "platform/prompts.h"
#include "service/endpoints.h"
#include "service/json_members.h"
#include "service/post_request.h"
#include "service/update_check.h"
#include "support/local_service.h"
#include "support/nested_json.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <ostream>

using testsupport::LocalService;
using testsupport::RecordingStarter;
using testsupport::ScriptedPrompts;

namespace {

class PostRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // gtest builds a new fixture for each test, so each test gets its own service, scripts and
        // recorded requests. If the service did not start, the test stops here, before the
        // environment is exported.
        ASSERT_TRUE(service.isRunning());
        service.exportEnvironment();
    }

    // The request is a form post to the update-check endpoint with a single field. An empty
    // errorText means that a failure shows no prompt at all.
    QString postUpdateCheck(const QString& errorText) {
        net::HttpRequest r = net::HttpRequest::form(service.url(endpoints::kUpdateCheck));
        r.addField(QStringLiteral("kode"), QStringLiteral("MIRAVESTA"));
        return PostRequest(r, errorText, prompts);
    }

    LocalService service;
    ScriptedPrompts prompts;
};

struct FailureCase {
    const char* name;
    QJsonObject script;
};
// gtest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class PostRequestFailures : public PostRequestTest, public ::testing::WithParamInterface<FailureCase> {};

// Every failure reads as an empty answer, and the error text is shown only when given.
TEST_P(PostRequestFailures, GiveEmptyAnswerAndShowTheErrorTextOnlyWhenGiven) {
    // The same script is set again before the second post, so both halves of the test meet the
    // same failure.
    service.script(endpoints::kUpdateCheck, GetParam().script);
    EXPECT_TRUE(postUpdateCheck(QStringLiteral("[Error Checking Update]")).isEmpty());
    // ASSERT rather than EXPECT, so the second half does not run on prompts the first half left
    // wrong. Each prompt is recorded as the prefix "ERROR CODES: " followed by the error text.
    ASSERT_EQ(prompts.lines(), QStringList{QStringLiteral("ERROR CODES: [Error Checking Update]")});

    // Clearing here lets the later empty check see only the prompts of the second post.
    prompts.clear();
    service.script(endpoints::kUpdateCheck, GetParam().script);
    EXPECT_TRUE(postUpdateCheck(QString()).isEmpty());
    EXPECT_TRUE(prompts.entries().empty());
}

// The name lambda turns each case name into the test's suffix, for example
// Cases/PostRequestFailures.GiveEmptyAnswerAndShowTheErrorTextOnlyWhenGiven/NotFound.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostRequestFailures,
    ::testing::Values(FailureCase{"EmptyBody", {{"status", 200}, {"body", ""}}},
                      FailureCase{"NotFound", {{"status", 404}, {"body", "{\"code\":\"100\"}"}}},
                      FailureCase{"ServerError", {{"status", 500}, {"body", "oops"}}},
                      FailureCase{"Dropped", {{"drop", true}}},
                      // An answer over the cap fails like a broken connection, announced or not.
                      FailureCase{"LargerThanTheCap", {{"body", QString(net::kMaxAnswerBytes + 1, u'x')}}},
                      FailureCase{"LargerThanTheCapChunked",
                                  {{"body", QString(net::kMaxAnswerBytes + 1, u'x')}, {"chunked", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Together with the LargerThanTheCap cases, this test fixes the cap as inclusive. The body is
// ASCII 'x', so characters equal bytes: kMaxAnswerBytes bytes are returned in full, while
// kMaxAnswerBytes + 1 bytes give an empty answer.
TEST_F(PostRequestTest, AnAnswerAtTheCapIsRead) {
    const QString body(net::kMaxAnswerBytes, u'x');
    service.script(endpoints::kUpdateCheck, {{"body", body}, {"chunked", true}});
    EXPECT_EQ(postUpdateCheck(QStringLiteral("[Error Checking Update]")).size(), body.size());
    EXPECT_TRUE(prompts.entries().empty());
}

// A server that offers HTTP/2 is still spoken to in HTTP/1.1.
TEST(PostRequestHttp11, WhereTheServerOffersHttp2) {
    LocalService http2({}, {QStringLiteral("--offer-http2")});
    ASSERT_TRUE(http2.isRunning());
    http2.exportEnvironment();
    ScriptedPrompts prompts;
    net::HttpRequest r = net::HttpRequest::form(http2.url(endpoints::kUpdateCheck));
    r.addField(QStringLiteral("kode"), QStringLiteral("MIRAVESTA"));
    EXPECT_TRUE(
        PostRequest(r, QStringLiteral("[Error Checking Update]"), prompts).contains(QLatin1String("code")));
    // On failure, the message lists any prompt that appeared, which shows why the request failed.
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

// Listening on port 0 takes a free port. Closing it right away leaves nothing listening there, so
// the connection is refused and the error text must be shown.
TEST_F(PostRequestTest, UnreachableServiceShowsTheErrorText) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    net::HttpRequest r = net::HttpRequest::form(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(port)));
    EXPECT_TRUE(PostRequest(r, QStringLiteral("[E009] - Error Connection"), prompts).isEmpty());
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("ERROR CODES: [E009] - Error Connection")});
}

// The body holds an em dash and an accented capital E. Equality only holds if the answer bytes are
// decoded as UTF-8; any single-byte decoding would change both characters.
TEST_F(PostRequestTest, AnswerIsDecodedAsUtf8) {
    const QString body = QStringLiteral("{\"msg\":\"Sejarah Nusantara \u2014 \u00c9disi Kedua\"}");
    service.script(endpoints::kUpdateCheck,
                   {{"status", 200}, {"body", body}, {"contentType", "application/json"}});
    EXPECT_EQ(postUpdateCheck(QString()), body);
}

class UpdateCheckTest : public PostRequestTest {
protected:
    // The starter records each call's program and argument list, which lets the tests check what
    // would be launched.
    RecordingStarter starter;
};

// With no script the service gives its default answer. That answer makes no offer, so the check
// returns false and shows no prompt. The recorded request shows the four form fields in a fixed
// order with fixed values, and a fixed user-agent string.
TEST_F(UpdateCheckTest, SendsTheFourFieldsInOrderAndOffersNothingByDefault) {
    EXPECT_FALSE(runUpdateCheck(prompts, starter));
    EXPECT_TRUE(prompts.entries().empty());
    const QJsonArray reqs = service.requests(endpoints::kUpdateCheck);
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].toObject().value(QStringLiteral("fields")).toArray(),
              (QJsonArray{QJsonArray{"kode", "MIRAVESTA"}, QJsonArray{"ver", "0"}, QJsonArray{"os", "WIN"},
                          QJsonArray{"idmitra", "67"}}));
    EXPECT_EQ(reqs[0].toObject().value(QStringLiteral("userAgent")).toString(),
              QStringLiteral("Mozilla/4.0 (compatible; Clever Internet Suite)"));
}

// The code arrives as the JSON number 100, and it is accepted just like the string "100" in the
// next test. The link holds a space, a query and an ampersand. It must reach the updater as one
// unsplit argument, and the prompt shows the answer's msg after "Confirm: ".
TEST_F(UpdateCheckTest, CodeAsNumberIsOfferedAndOkStartsTheUpdaterWithTheLinkAsOneArgument) {
    const QString link = QStringLiteral("https://127.0.0.1:1/pc/installer/install selvor.exe?a=1&b=2");
    service.script(
        endpoints::kUpdateCheck,
        {{"status", 200},
         {"body",
          QStringLiteral("{\"code\":100,\"msg\":\"Versi baru tersedia\",\"link\":\"%1\"}").arg(link)}});
    prompts.answerNext(PromptAnswer::Ok);
    EXPECT_TRUE(runUpdateCheck(prompts, starter));
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("Confirm: Versi baru tersedia")});
    ASSERT_EQ(starter.calls.size(), 1u);
    EXPECT_TRUE(starter.calls[0].program.endsWith(QStringLiteral("jqvupdater")));
    EXPECT_EQ(starter.calls[0].arguments, QStringList{link});
}

// The prompts are not cleared between the two runs. A total of one entry therefore means the "101"
// answer showed no prompt at all, and only the first run's confirmation was recorded.
TEST_F(UpdateCheckTest, CancelAndOtherCodesStartNothing) {
    service.script(endpoints::kUpdateCheck,
                   {{"status", 200}, {"body", "{\"code\":\"100\",\"msg\":\"m\",\"link\":\"https://x/\"}"}});
    prompts.answerNext(PromptAnswer::Cancel);
    EXPECT_FALSE(runUpdateCheck(prompts, starter));
    service.script(endpoints::kUpdateCheck, {{"status", 200}, {"body", "{\"code\":\"101\",\"msg\":\"m\"}"}});
    EXPECT_FALSE(runUpdateCheck(prompts, starter));
    EXPECT_TRUE(starter.calls.empty());
    EXPECT_EQ(prompts.entries().size(), 1u);
}

// An answer that is not a JSON object counts as a failed check, as an empty one does: the user is
// told and start-up goes on.
struct UnusableAnswer {
    const char* name;
    QString body;
    // The HTML case shows that a 200 status with a readable body still fails when the body is not
    // a JSON object.
    const char* contentType;
};
void PrintTo(const UnusableAnswer& c, std::ostream* os) {
    *os << c.name;
}

class UpdateCheckUnusable : public UpdateCheckTest, public ::testing::WithParamInterface<UnusableAnswer> {};

// Each unusable answer gives the same error prompt as a failed request, and nothing is started.
TEST_P(UpdateCheckUnusable, IsAFailedCheckAndStartUpGoesOn) {
    service.script(endpoints::kUpdateCheck,
                   {{"status", 200}, {"body", GetParam().body}, {"contentType", GetParam().contentType}});
    EXPECT_FALSE(runUpdateCheck(prompts, starter));
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("ERROR CODES: [Error Checking Update]")});
    EXPECT_TRUE(starter.calls.empty());
}

// With its enclosing object, nestedArrays(json::kMaxDepth) is refused here, while
// nestedArrays(json::kMaxDepth - 1) is read in the test below. So the object itself counts toward
// the nesting limit.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckUnusable,
    ::testing::Values(
        UnusableAnswer{"CaptivePortalPage",
                       QStringLiteral("<html><body>Sign in to the network</body></html>"), "text/html"},
        UnusableAnswer{"JsonButNotAnObject", QStringLiteral("[\"100\"]"), "application/json"},
        UnusableAnswer{"NestedWithoutEnd",
                       QStringLiteral("{\"code\":%1}").arg(testsupport::nestedArrays(70000)),
                       "application/json"},
        UnusableAnswer{
            "OneLevelTooDeep",
            QStringLiteral("{\"code\":\"100\",\"msg\":%1}").arg(testsupport::nestedArrays(json::kMaxDepth)),
            "application/json"}),
    [](const auto& info) { return std::string(info.param.name); });

// No prompt answer is scripted, so the offer is not taken and the check returns false. The Confirm
// line shows that the answer at the limit was parsed, and that the msg, an array rather than a
// string, was shown as its JSON text, which equals the generated text.
TEST_F(UpdateCheckTest, AnAnswerAtTheNestingLimitIsRead) {
    service.script(endpoints::kUpdateCheck,
                   {{"status", 200},
                    {"body", QStringLiteral("{\"code\":\"100\",\"msg\":%1,\"link\":\"https://x/\"}")
                                 .arg(testsupport::nestedArrays(json::kMaxDepth - 1))}});
    EXPECT_FALSE(runUpdateCheck(prompts, starter));
    EXPECT_EQ(prompts.lines(),
              QStringList{QStringLiteral("Confirm: ") + testsupport::nestedArrays(json::kMaxDepth - 1)});
}

} // namespace
