// The local service over real HTTPS, spoken to the way the programs speak to the real one.
#include "net/curl_handle.h"
#include "net/http_client.h"
#include "net/service_config.h"
#include "support/child_process.h"
#include "support/local_service.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using testsupport::LocalService;
using testsupport::ServiceAnswer;

namespace {

// Paths of the update check and of the book record endpoint; the service logs and scripts answers
// per path, so service->requests and service->script are keyed by these.
const QString kUpdate = QStringLiteral("/selvor_dev/apis/1_CEK_UPDATE.php");
const QString kRecord = QStringLiteral("/selvor_dev/apis/PC04_rev.php");

// Posts the fields as a form to path on whichever service the last exportEnvironment named. The
// fields keep their order, which the request logs below compare.
net::HttpResult postForm(const QString& path, std::vector<std::pair<QString, QString>> fields) {
    net::HttpRequest r = net::HttpRequest::form(net::serviceUrl(path));
    r.fields = std::move(fields);
    return net::post(r);
}

// Parses the answer body as a JSON object; a body that is no object, such as HTML or an empty
// answer, gives an empty object, so value() lookups return undefined instead of failing.
QJsonObject jsonOf(const net::HttpResult& r) {
    return QJsonDocument::fromJson(r.body.toUtf8()).object();
}

// The update check the reader sends at version 0; the service answers code "200" unless its state
// holds an update, and then "100" with a link.
net::HttpResult updateCheck() {
    return postForm(kUpdate, {{QStringLiteral("kode"), QStringLiteral("MIRAVESTA")},
                              {QStringLiteral("ver"), QStringLiteral("0")},
                              {QStringLiteral("os"), QStringLiteral("WIN")},
                              {QStringLiteral("idmitra"), QStringLiteral("67")}});
}

using ServiceTest = testsupport::ServiceSuite;

// ---- scripted answers as the reader's post sees them ----

struct ScriptCase {
    // name labels the case in test output through PrintTo and the name generator; script is the
    // JSON handed to service->script for the update path before the check.
    const char* name;
    QJsonObject script;
    bool ok;      // the post succeeds (transfer complete, status below 400)
    QString body; // the answer text the caller gets
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs each ScriptCase against the suite's running service.
class UpdateCheckScript : public ServiceTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(UpdateCheckScript, ReachesThePostAsScripted) {
    ASSERT_TRUE(service->script(kUpdate, GetParam().script));
    const net::HttpResult r = updateCheck();
    // A status of 400 or more counts as failure and, as the 404 and 500 cases expect, leaves body
    // empty even when the service sent JSON with it.
    EXPECT_EQ(r.ok, GetParam().ok) << r.error.toStdString();
    EXPECT_EQ(r.body, GetParam().body);
    // A scripted answer is used once; the next check gets the service's own answer again.
    const net::HttpResult again = updateCheck();
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(jsonOf(again).value(QStringLiteral("code")).toString(), QStringLiteral("200"));
}

// The same update answer twice, with code as a JSON number and as a string; the post passes the
// body on unchanged either way, so reading both forms is left to the caller.
const QString kUpdateNumber =
    QStringLiteral(R"({"code":100,"msg":"Versi baru","link":"https://127.0.0.1/x.exe"})");
const QString kUpdateText =
    QStringLiteral(R"({"code":"100","msg":"Versi baru","link":"https://127.0.0.1/x.exe"})");
const QString kHtml = QStringLiteral("<html><body><h1>Maintenance</h1></body></html>");
// Non-ASCII text across several scripts, checked to come back unchanged through the transfer and
// the UTF-8 decoding.
const QString kUtf8 = QStringLiteral(
    "{\"code\":\"200\",\"msg\":\"Sejarah Nusantara \u2014 \u00c9disi \u00abKedua\u00bb \u2615\"}");

// Delayed checks that a 300 ms wait still completes; Dropped closes the connection with no answer,
// which the post reports as not ok with an empty body.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckScript,
    ::testing::Values(
        ScriptCase{"CodeAsNumber", {{"body", kUpdateNumber}}, true, kUpdateNumber},
        ScriptCase{"CodeAsText", {{"body", kUpdateText}}, true, kUpdateText},
        ScriptCase{"EmptyBody", {{"body", ""}}, true, QString()},
        ScriptCase{"HtmlWithStatus200", {{"body", kHtml}, {"contentType", "text/html"}}, true, kHtml},
        ScriptCase{"Status404", {{"status", 404}}, false, QString()},
        ScriptCase{"Status500WithJson", {{"status", 500}, {"body", kUpdateText}}, false, QString()},
        ScriptCase{"Utf8NonAscii", {{"body", kUtf8}}, true, kUtf8},
        ScriptCase{"Delayed", {{"body", kUpdateText}, {"delayMs", 300}}, true, kUpdateText},
        ScriptCase{"Dropped", {{"drop", true}}, false, QString()}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// Before any update is set, the answer has no link. setState then makes the check answer code 100
// with the given message and an https link. The same service serves that link's path as a download
// of over 100 KiB whose Content-Length matches its body.
TEST_F(ServiceTest, AnnouncesAnUpdateWhoseInstallerDownloads) {
    ASSERT_TRUE(jsonOf(updateCheck()).value(QStringLiteral("link")).isUndefined());
    ASSERT_TRUE(service->setState({{"update", QJsonObject{{"msg", "Versi 2.0 tersedia"}}}}));
    const QJsonObject answer = jsonOf(updateCheck());
    EXPECT_EQ(answer.value(QStringLiteral("code")).toString(), QStringLiteral("100"));
    EXPECT_EQ(answer.value(QStringLiteral("msg")).toString(), QStringLiteral("Versi 2.0 tersedia"));
    const QUrl link(answer.value(QStringLiteral("link")).toString());
    ASSERT_EQ(link.scheme(), QStringLiteral("https"));
    const ServiceAnswer installer = service->get(link.path());
    EXPECT_EQ(installer.status, 200);
    EXPECT_GT(installer.body.size(), 100 * 1024);
    EXPECT_EQ(installer.header("content-length").toLongLong(), installer.body.size());

    // Both checks are logged, and the second one's fields must arrive in the order updateCheck
    // gave them.
    const QJsonArray log = service->requests(kUpdate);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1][QStringLiteral("fields")].toArray(),
              (QJsonArray{QJsonArray{"kode", "MIRAVESTA"}, QJsonArray{"ver", "0"}, QJsonArray{"os", "WIN"},
                          QJsonArray{"idmitra", "67"}}));
}

// ---- the catalogue: records and real PDFs ----

TEST_F(ServiceTest, EveryBookRecordMatchesItsDownloadedPdf) {
    // Walks the whole catalogue in the service state: each book's record must carry every key
    // listed below, and its PDF must load with the page count the record claims.
    const QJsonArray books = service->state().value(QStringLiteral("books")).toArray();
    ASSERT_GE(books.size(), 4);
    // Set once any book has Roman-numbered pages or a non-ASCII title, so the catalogue is shown
    // to cover both.
    bool someRoman = false;
    bool someNonAsciiTitle = false;
    for (const QJsonValue& entry : books) {
        // idbuku is a number in the state but is sent as text in the form.
        const QString id = QString::number(entry[QStringLiteral("idbuku")].toInt());
        SCOPED_TRACE(id.toStdString());
        const net::HttpResult r = postForm(kRecord, {{QStringLiteral("idbuku"), id},
                                                     {QStringLiteral("iduser"), QStringLiteral("1201")},
                                                     {QStringLiteral("idmitra"), QStringLiteral("67")},
                                                     {QStringLiteral("hddid"), QStringLiteral("0A1B2C3D")}});
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QJsonObject record = jsonOf(r);
        EXPECT_EQ(record.value(QStringLiteral("code")).toString(), QStringLiteral("PC04000"));
        for (const char* key : {"judul", "penerbit", "penulis", "daftarpustaka", "halromawi", "haltotal",
                                "isbn", "nmfile", "imgfile", "idbuku", "lastid", "tahunterbit"})
            EXPECT_TRUE(record.contains(QLatin1String(key))) << key;
        EXPECT_EQ(record.value(QStringLiteral("idbuku")).toInt(), id.toInt());
        EXPECT_GT(record.value(QStringLiteral("lastid")).toInt(), 0);
        someRoman |= record.value(QStringLiteral("halromawi")).toInt() > 0;
        const QString title = record.value(QStringLiteral("judul")).toString();
        someNonAsciiTitle |=
            std::any_of(title.begin(), title.end(), [](QChar c) { return c.unicode() > 127; });

        // The file is fetched from /pc/jqv/ plus the record's nmfile; comparing Content-Length
        // with the body size catches a truncated body.
        const ServiceAnswer file =
            service->get(QStringLiteral("/pc/jqv/") + record.value(QStringLiteral("nmfile")).toString());
        ASSERT_EQ(file.status, 200);
        EXPECT_EQ(file.header("content-length").toLongLong(), file.body.size());
        // QPdfDocument loads from a file name, so the bytes are written to a temporary file and
        // closed first, which flushes them to disk before the load.
        QTemporaryFile pdfFile;
        ASSERT_TRUE(pdfFile.open());
        pdfFile.write(file.body);
        pdfFile.close();
        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(pdfFile.fileName()), QPdfDocument::Error::None);
        EXPECT_EQ(pdf.pageCount(), record.value(QStringLiteral("haltotal")).toInt());
        EXPECT_GE(pdf.pageCount(), 12);
        // Page indices start at 0, so pageCount() - 1 is the last page, whose text must carry the
        // note each book checked here ends with.
        const QString lastPage = pdf.getAllText(pdf.pageCount() - 1).text();
        EXPECT_TRUE(lastPage.contains(QStringLiteral("Catatan halaman"))) << lastPage.toStdString();
    }
    EXPECT_TRUE(someRoman);
    EXPECT_TRUE(someNonAsciiTitle);

    // One record request per book was made above, so the log holds exactly books.size() entries.
    // The first entry carries the first book's fields in order, sent by POST with the client's
    // user agent.
    const QJsonArray log = service->requests(kRecord);
    ASSERT_EQ(log.size(), books.size());
    EXPECT_EQ(log[0][QStringLiteral("fields")].toArray(),
              (QJsonArray{QJsonArray{"idbuku", QString::number(books[0][QStringLiteral("idbuku")].toInt())},
                          QJsonArray{"iduser", "1201"}, QJsonArray{"idmitra", "67"},
                          QJsonArray{"hddid", "0A1B2C3D"}}));
    EXPECT_EQ(log[0][QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(log[0][QStringLiteral("userAgent")].toString(), QString::fromLatin1(net::kUserAgent));
}

// Each of these ids is refused with PC04404: one not in the catalogue, a zero-padded one and an
// empty one. The file path for an unknown id answers 404.
TEST_F(ServiceTest, UnknownBooksAreRefused) {
    // Ids are compared as text: "01001" is not book 1001.
    for (const QString& id : {QStringLiteral("9999"), QStringLiteral("01001"), QString()}) {
        const QJsonObject answer = jsonOf(postForm(kRecord, {{QStringLiteral("idbuku"), id}}));
        EXPECT_EQ(answer.value(QStringLiteral("code")).toString(), QStringLiteral("PC04404"))
            << id.toStdString();
    }
    EXPECT_EQ(service->get(QStringLiteral("/pc/jqv/buku-9999.pdf")).status, 404);
}

// A loan needs a member: a book asked for without a user is refused and no reading starts.
TEST_F(ServiceTest, ABookAskedForWithoutAUserIsRefused) {
    // An empty iduser is refused with PC04401 and a sign-in message, and the service's readings
    // must still be empty afterwards, so no reading id was handed out.
    const QJsonObject answer = jsonOf(postForm(kRecord, {{QStringLiteral("idbuku"), QStringLiteral("1001")},
                                                         {QStringLiteral("iduser"), QString()}}));
    EXPECT_EQ(answer.value(QStringLiteral("code")).toString(), QStringLiteral("PC04401"));
    EXPECT_EQ(answer.value(QStringLiteral("msg")).toString(),
              QStringLiteral("Silakan masuk terlebih dahulu"));
    const QJsonObject readings = service->state().value(QStringLiteral("readings")).toObject();
    EXPECT_TRUE(readings.isEmpty()) << QJsonDocument(readings).toJson().toStdString();
}

// ---- downloads that go wrong on purpose ----

struct DownloadCase {
    // A case with an empty script sends a plain request. The range cases script nothing and send a
    // Range header instead.
    const char* name;
    QJsonObject script;
    QList<QByteArray> requestHeaders;
    bool completes;       // curl reports a complete transfer
    qint64 announcedFrom; // 0: no Content-Length; 1: the whole file's; -1: the range's
    qint64 first;         // the bytes that arrive: the file's [first, first + count)
    qint64 count;         // -1: to the end
};

void PrintTo(const DownloadCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadScript : public ServiceTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadScript, DeliversTheBytesAsScripted) {
    const QString path = QStringLiteral("/pc/jqv/buku-1002.pdf");
    // The whole file, fetched before any script is set, is the reference every expected slice is
    // cut from.
    const QByteArray whole = service->get(path).body;
    ASSERT_GT(whole.size(), 4096);
    const DownloadCase& c = GetParam();
    // An empty script means no fault, so nothing is scripted and the request reaches the plain
    // service.
    if (!c.script.isEmpty()) {
        ASSERT_TRUE(service->script(path, c.script));
    }
    const ServiceAnswer a = service->get(path, c.requestHeaders);
    EXPECT_EQ(a.transferred, c.completes) << a.error.toStdString();
    // QByteArray::mid with count -1 runs to the end, so first and count give the slice directly;
    // ByteRange expects bytes 100 to 1123, which is 1024 bytes.
    EXPECT_EQ(a.body, whole.mid(c.first, c.count));
    const QByteArray length = a.header("content-length");
    // With announcedFrom 1, the announced length is the whole file's even when fewer bytes arrive,
    // as in the dropped cases. With -1 it is the slice's length, as a range answer announces.
    if (c.announcedFrom == 0) {
        EXPECT_TRUE(length.isEmpty());
    } else {
        EXPECT_EQ(length.toLongLong(),
                  c.announcedFrom > 0 ? whole.size() : whole.mid(c.first, c.count).size());
    }
}

// A dropped case still announces the whole length but delivers only dropAfterBytes bytes, so curl
// reports an incomplete transfer. Chunked answers announce no length at all, dropped or not.
INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadScript,
    ::testing::Values(
        DownloadCase{"Normal", {}, {}, true, 1, 0, -1},
        DownloadCase{"DroppedAfter1000Bytes", {{"dropAfterBytes", 1000}}, {}, false, 1, 0, 1000},
        DownloadCase{"DroppedBeforeTheBody", {{"dropAfterBytes", 0}}, {}, false, 1, 0, 0},
        DownloadCase{"NoContentLength", {{"noContentLength", true}}, {}, true, 0, 0, -1},
        DownloadCase{"Chunked", {{"chunked", true}}, {}, true, 0, 0, -1},
        DownloadCase{
            "ChunkedAndDropped", {{"chunked", true}, {"dropAfterBytes", 3000}}, {}, false, 0, 0, 3000},
        DownloadCase{"Throttled", {{"bytesPerSecond", 4000000}}, {}, true, 1, 0, -1},
        DownloadCase{"ByteRange", {}, {"Range: bytes=100-1123"}, true, -1, 100, 1024},
        DownloadCase{"OpenEndedRange", {}, {"Range: bytes=2000-"}, true, -1, 2000, -1}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

// ---- state kept across endpoints ----

TEST_F(ServiceTest, AnnotationsLastPageAndReadingsFollowTheReader) {
    // Walks one user through annotations, a reading and the last page, each endpoint reading back
    // state that an earlier request wrote.
    const QString user = QStringLiteral("1201");
    auto annotations = [&] {
        return jsonOf(postForm(QStringLiteral("/selvor_dev/apis/31_GET_AN.php"),
                               {{QStringLiteral("iduser"), user},
                                {QStringLiteral("id_buku"), QStringLiteral("1003")},
                                {QStringLiteral("uuid"), QStringLiteral("0A1B2C3D")}}));
    };
    // Before any upload, the annotations answer must not carry the code 201 that comes back once a
    // set is stored.
    EXPECT_NE(annotations().value(QStringLiteral("code")).toString(), QStringLiteral("201"));

    const QByteArray upload =
        QStringLiteral(
            R"({"code":"201","iduser":"1201","id_buku":"1003","uuid":"0A1B2C3D","isi":[{"rectangle":[{"id_an":"5",)"
            R"("id_user":"1201","id_buku":"1003","page_index":"3","an_type":"0","an_left":"10","an_top":"20",)"
            R"("an_right":"110","an_bottom":"40","p_left":"0","p_top":"0","p_right":"600","p_bottom":"800"}],)"
            R"("comment":[{"id_text":"9","id_user":"1201","id_buku":"1003","page_index":"4",)"
            R"("text_comment":"Catatan \"penting\" \u00e9"}]}]})")
            .toUtf8();
    const net::HttpResult stored = net::post(
        net::HttpRequest::json(net::serviceUrl(QStringLiteral("/selvor_dev/apis/30_INSERT_AN.php")), upload));
    ASSERT_TRUE(stored.ok) << stored.error.toStdString();
    const QJsonArray uploads = service->requests(QStringLiteral("/selvor_dev/apis/30_INSERT_AN.php"));
    ASSERT_EQ(uploads.size(), 1);
    // The service logs the body as it arrived, so it must equal the bytes sent, and the content
    // type must be JSON.
    EXPECT_EQ(uploads[0][QStringLiteral("body")].toString().toUtf8(), upload);
    EXPECT_TRUE(
        uploads[0][QStringLiteral("contentType")].toString().startsWith(QStringLiteral("application/json")));

    const QJsonObject got = annotations();
    EXPECT_EQ(got.value(QStringLiteral("code")).toString(), QStringLiteral("201"));
    // The stored set comes back under isi[0], with the rectangle on page 3 and the comment's text
    // decoded back to its quotes and accented letter.
    const QJsonObject set = got.value(QStringLiteral("isi")).toArray().at(0).toObject();
    ASSERT_EQ(set.value(QStringLiteral("rectangle")).toArray().size(), 1);
    EXPECT_EQ(set.value(QStringLiteral("rectangle"))[0][QStringLiteral("page_index")].toString(),
              QStringLiteral("3"));
    EXPECT_EQ(set.value(QStringLiteral("comment"))[0][QStringLiteral("text_comment")].toString(),
              QStringLiteral("Catatan \"penting\" \u00e9"));

    // A record request starts a reading; storing the last page with its reading id ends it.
    const int readingId = jsonOf(postForm(kRecord, {{QStringLiteral("idbuku"), QStringLiteral("1003")},
                                                    {QStringLiteral("iduser"), user}}))
                              .value(QStringLiteral("lastid"))
                              .toInt();
    // report posts the reading id with status 1 and returns the user's readings as total and rows;
    // right after the record request, that is the one reading for book 1003.
    auto report = [&] {
        return jsonOf(postForm(QStringLiteral("/selvor_dev/apis/32_UPDATE_JAM_SELESAI.php"),
                               {{QStringLiteral("idbaca"), QString::number(readingId)},
                                {QStringLiteral("status"), QStringLiteral("1")},
                                {QStringLiteral("iduser"), user}}));
    };
    const QJsonObject reading = report();
    EXPECT_EQ(reading.value(QStringLiteral("total")).toInt(), 1);
    EXPECT_EQ(reading.value(QStringLiteral("rows"))[0][QStringLiteral("id_buku")].toString(),
              QStringLiteral("1003"));

    // Saving page 12 under the reading id stores the last page for this user and book, which is
    // read back below, and ends the reading, so the next report totals 0.
    ASSERT_TRUE(postForm(QStringLiteral("/selvor_dev/apis/3_SIMPAN_HAL_TERAKHIR.php"),
                         {{QStringLiteral("id"), QString::number(readingId)},
                          {QStringLiteral("page"), QStringLiteral("12")},
                          {QStringLiteral("iduser"), user},
                          {QStringLiteral("idbuku"), QStringLiteral("1003")}})
                    .ok);
    const QJsonObject page = jsonOf(
        postForm(QStringLiteral("/selvor_dev/apis/4_AMBIL_HAL_TERAKHIR.php"),
                 {{QStringLiteral("iduser"), user}, {QStringLiteral("idbuku"), QStringLiteral("1003")}}));
    EXPECT_EQ(page.value(QStringLiteral("page")).toInt(), 12);
    EXPECT_EQ(report().value(QStringLiteral("total")).toInt(), 0);
}

TEST_F(ServiceTest, AWithdrawnLoanLeavesTheOtherReadingsAsTheyWere) {
    const QString user = QStringLiteral("1201");
    // start asks for a book's record, which begins a reading, and returns the new reading id from
    // lastid.
    auto start = [&](const char* book) {
        return jsonOf(postForm(kRecord, {{QStringLiteral("idbuku"), QString::fromLatin1(book)},
                                         {QStringLiteral("iduser"), user}}))
            .value(QStringLiteral("lastid"))
            .toInt();
    };
    const int first = start("1001");
    start("1002");
    const int third = start("1003");
    // setState leaves the user only the readings of books 1001 and 1003; as the answer shows, both
    // keep the reading ids they were given, and 1002's reading drops out.
    ASSERT_TRUE(service->setState({{"readings", QJsonObject{{user, QJsonArray{"1001", "1003"}}}}}));

    // Status 0 for the third reading withdraws it: it stays in the answer with status "0", and the
    // first reading comes back unchanged.
    const QJsonObject answer = jsonOf(postForm(QStringLiteral("/selvor_dev/apis/32_UPDATE_JAM_SELESAI.php"),
                                               {{QStringLiteral("idbaca"), QString::number(third)},
                                                {QStringLiteral("status"), QStringLiteral("0")},
                                                {QStringLiteral("iduser"), user}}));
    EXPECT_EQ(answer.value(QStringLiteral("total")).toInt(), 2);
    const QJsonArray rows = answer.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][QStringLiteral("id_baca")].toString(), QString::number(first));
    EXPECT_EQ(rows[0][QStringLiteral("id_buku")].toString(), QStringLiteral("1001"));
    EXPECT_EQ(rows[1][QStringLiteral("id_baca")].toString(), QString::number(third));
    EXPECT_EQ(rows[1][QStringLiteral("status")].toString(), QStringLiteral("0"));
}

// ---- state kept across runs (--state FILE) ----

// The saved part of the state: what the reader's requests changed, without the catalogue.
QJsonObject learned(const LocalService& service) {
    QJsonObject state = service.state();
    for (const char* key : {"update", "books", "accounts"})
        state.remove(QLatin1String(key));
    return state;
}

TEST(ServiceStateFile, ARestartKeepsWhatTheReaderLeft) {
    QTemporaryDir dir;
    // The state file sits in a subdirectory that does not exist yet, so the service has to create
    // it; the check below shows the file exists while the first service is running.
    const QString file = dir.filePath(QStringLiteral("miravesta-demo/service-state.json"));
    const QString user = QStringLiteral("1201");
    QJsonObject before;
    int firstReading = 0;
    {
        // Scoping the first service to this block ends its object before the second one opens the
        // same file.
        LocalService service(QString(), {QStringLiteral("--state"), file});
        ASSERT_TRUE(service.isRunning());
        // From here on, postForm's requests go to this service and trust its CA.
        service.exportEnvironment();
        firstReading = jsonOf(postForm(kRecord, {{QStringLiteral("idbuku"), QStringLiteral("1002")},
                                                 {QStringLiteral("iduser"), user}}))
                           .value(QStringLiteral("lastid"))
                           .toInt();
        // A second reading is opened and then closed by saving page 7, so the saved readings
        // should keep only the first.
        const int closed = jsonOf(postForm(kRecord, {{QStringLiteral("idbuku"), QStringLiteral("1003")},
                                                     {QStringLiteral("iduser"), user}}))
                               .value(QStringLiteral("lastid"))
                               .toInt();
        ASSERT_TRUE(postForm(QStringLiteral("/selvor_dev/apis/3_SIMPAN_HAL_TERAKHIR.php"),
                             {{QStringLiteral("id"), QString::number(closed)},
                              {QStringLiteral("page"), QStringLiteral("7")},
                              {QStringLiteral("iduser"), user},
                              {QStringLiteral("idbuku"), QStringLiteral("1003")}})
                        .ok);
        // This shorter upload has no code or uuid fields; it is posted so that annotations are
        // part of what must survive the restart.
        const QByteArray upload =
            R"({"iduser":"1201","id_buku":"1003","isi":[{"rectangle":[{"page_index":"2","an_left":"10"}],)"
            R"("comment":[{"page_index":"4","text_comment":"ingat"}]}]})";
        ASSERT_TRUE(
            net::post(net::HttpRequest::json(
                          net::serviceUrl(QStringLiteral("/selvor_dev/apis/30_INSERT_AN.php")), upload))
                .ok);
        before = learned(service);
        // The file must already exist while the first service is still running, so the state is on
        // disk before that service ends.
        ASSERT_TRUE(QFileInfo::exists(file));
    }

    // The second service starts on the same file and must load exactly the learned part of the
    // state, answering the last page 7 from it.
    LocalService again(QString(), {QStringLiteral("--state"), file});
    ASSERT_TRUE(again.isRunning());
    again.exportEnvironment();
    EXPECT_EQ(learned(again), before);
    EXPECT_EQ(jsonOf(postForm(QStringLiteral("/selvor_dev/apis/4_AMBIL_HAL_TERAKHIR.php"),
                              {{QStringLiteral("iduser"), user},
                               {QStringLiteral("idbuku"), QStringLiteral("1003")}}))
                  .value(QStringLiteral("page"))
                  .toInt(),
              7);
    // The closed reading is gone from the saved readings and only the first one remains.
    EXPECT_EQ(before.value(QStringLiteral("readings")).toArray().size(), 1);
    // Keys go on from the earlier run: a new reading never takes an id the reader may still hold.
    const int next = jsonOf(postForm(kRecord, {{QStringLiteral("idbuku"), QStringLiteral("1001")},
                                               {QStringLiteral("iduser"), user}}))
                         .value(QStringLiteral("lastid"))
                         .toInt();
    EXPECT_GT(next, firstReading + 1);
}

// A file that holds no saved state is neither used nor overwritten: the service says so and stops.
TEST(ServiceStateFile, AFileThatIsNoStateStopsTheServiceAndStaysAsItWas) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("service-state.json"));
    // Three contents that hold no saved state: cut-off JSON, an array instead of an object, and an
    // object whose members do not have the shape the service writes.
    for (const QByteArray& content : {QByteArray("{\"lastPages\": [1, 2"), QByteArray("[]"),
                                      QByteArray(R"({"lastPages":{},"annotations":[],"readings":[]})")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QProcess p;
        // Runs mvservice directly on the bad file with port 0. It must exit with a nonzero code
        // within 60 s, say why on stderr, and leave the file byte for byte as written.
        p.start(QStringLiteral(MV_BIN_DIR "/mvservice"),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"), file});
        ASSERT_TRUE(p.waitForFinished(60000)) << content.toStdString();
        EXPECT_NE(p.exitCode(), 0) << content.toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("holds no saved state")) << content.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), content);
    }
}

// ---- portal pages ----

// The text of the page's LOGIN-TRUE dialog, decoded from its script, or empty when it raises none.
QString loginDialogText(const QByteArray& page) {
    // Matches alert("LOGIN-TRUE...") where the argument is a double-quoted literal whose escapes
    // are skipped pair by pair, so an escaped quote does not end it.
    static const QRegularExpression re(QStringLiteral(R"(alert\(("LOGIN-TRUE(?:[^"\\]|\\.)*")\))"));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(page));
    if (!m.hasMatch())
        return {};
    // QJsonDocument only parses an array or an object at the top, so the literal is wrapped in
    // brackets; a literal it rejects gives a null document, and at(0) then yields an empty string.
    return QJsonDocument::fromJson(("[" + m.captured(1) + "]").toUtf8()).array().at(0).toString();
}

// dialog is the decoded LOGIN-TRUE text expected from the page, or empty when the page must raise
// none.
struct PortalCase {
    const char* name;
    QString pathAndQuery;
    QString dialog;
    bool readButtons; // the catalogue offers "Baca": only to a signed-in member
};

void PrintTo(const PortalCase& c, std::ostream* os) {
    *os << c.name;
}

class PortalPage : public ServiceTest, public ::testing::WithParamInterface<PortalCase> {};

TEST_P(PortalPage, ReportsTheSignInToTheReader) {
    const ServiceAnswer a = service->get(GetParam().pathAndQuery);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(loginDialogText(a.body), GetParam().dialog);
    const QString html = QString::fromUtf8(a.body);
    // Parts every portal page must carry whatever the sign-in outcome, checked as plain substrings
    // of the decoded HTML.
    for (const char* part : {"id=\"mitra_intro\"", "console.log(\"READY\")", "COMMAND|READ",
                             "alert('Selamat datang')", "function $(", "Katalog Buku"})
        EXPECT_TRUE(html.contains(QLatin1String(part))) << part;
    // BACA|1001 must be present exactly when the case expects read buttons.
    EXPECT_EQ(html.contains(QLatin1String("BACA|1001")), GetParam().readButtons);
    // Everything is inline: the page must work without the internet.
    EXPECT_FALSE(html.contains(QLatin1String("http://")) || html.contains(QLatin1String("https://")));
}

// The dialog echoes the decoded user and password, including percent escapes and non-ASCII. A
// failed sign-in leaves two fields empty and ends in FALSE. The tamu account signs in with 12
// where the others carry 67, though the page was asked for 67. A user name holding </script> comes
// back intact.
INSTANTIATE_TEST_SUITE_P(
    Pages, PortalPage,
    ::testing::Values(
        PortalCase{"StartPage", "/selvor_dev/index.php?id_klien=67&uid=0A1B2C3D", QString(), false},
        PortalCase{"SignIn",
                   "/selvor_dev/login_action.php?id_klien=67&u=demo&p=demo123&uid=0A1B2C3D&alert=true",
                   "LOGIN-TRUE|demo|demo123|1201|67|2|TRUE", true},
        PortalCase{"SignInWithoutAlert", "/selvor_dev/login_action.php?id_klien=67&u=demo&p=demo123&uid=X",
                   QString(), true},
        PortalCase{"PasswordWithReservedCharacters",
                   "/selvor_dev/login_action.php?id_klien=67&u=siti&p=Rahasia%26Kunci%237&uid=X&alert=true",
                   "LOGIN-TRUE|siti|Rahasia&Kunci#7|1305|67|1|TRUE", true},
        PortalCase{
            "NonAsciiUser",
            "/selvor_dev/login_action.php?id_klien=67&u=andr%C3%A9&p=sandi%20%C3%BCnik%209&uid=X&alert=true",
            QStringLiteral("LOGIN-TRUE|andr\u00e9|sandi \u00fcnik 9|1410|67|3|TRUE"), true},
        PortalCase{"WrongPassword",
                   "/selvor_dev/login_action.php?id_klien=67&u=demo&p=salah&uid=X&alert=true",
                   "LOGIN-TRUE|demo|salah||67||FALSE", false},
        PortalCase{"OtherPartnersAccount",
                   "/selvor_dev/login_action.php?id_klien=67&u=tamu&p=tamu123&uid=X&alert=true",
                   "LOGIN-TRUE|tamu|tamu123|2001|12|2|TRUE", true},
        PortalCase{"ScriptInUserName",
                   "/selvor_dev/login_action.php?id_klien=67&u=%3C%2Fscript%3E%22&p=x&uid=X&alert=true",
                   "LOGIN-TRUE|</script>\"|x||67||FALSE", false}),
    [](const ::testing::TestParamInfo<PortalCase>& info) { return std::string(info.param.name); });

// ---- trust ----

TEST_F(ServiceTest, CertificateVerifiesForBothLocalNamesAgainstItsCa) {
    // Adds the service's CA to the process-wide default so the socket below trusts its
    // certificate; this also changes the default for any later test in the same process.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(service->caFile());
    QSslConfiguration::setDefaultConfiguration(conf);
    QSslSocket socket;
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), service->port());
    ASSERT_TRUE(socket.waitForEncrypted(10000)) << socket.errorString().toStdString();
    const QList<QSslCertificate> chain = socket.peerCertificateChain();
    // verify returns the list of errors, so an empty list means the chain is valid for that host
    // name; a host the certificate does not name must fail.
    EXPECT_TRUE(QSslCertificate::verify(chain, QStringLiteral("127.0.0.1")).isEmpty());
    EXPECT_TRUE(QSslCertificate::verify(chain, QStringLiteral("localhost")).isEmpty());
    EXPECT_FALSE(QSslCertificate::verify(chain, QStringLiteral("example.com")).isEmpty());
}

TEST_F(ServiceTest, PostsFollowTheCaOfTheServiceNamedLast) {
    // A second service with a different CA; once it exports its environment, the plain update
    // check reaches it and succeeds.
    LocalService other;
    ASSERT_TRUE(other.isRunning());
    ASSERT_NE(other.caFile(), service->caFile());
    other.exportEnvironment();
    EXPECT_TRUE(updateCheck().ok);
    // The first service's certificate is not signed by the second's CA.
    const net::HttpResult wrongTrust = net::post(net::HttpRequest::form(service->url(kUpdate)));
    EXPECT_FALSE(wrongTrust.ok);
    // Exporting the first service again restores both its URL and its CA, so the check succeeds
    // again, and the other service has logged only the one check sent while it was current.
    service->exportEnvironment();
    EXPECT_TRUE(updateCheck().ok);
    EXPECT_EQ(other.requests(kUpdate).size(), 1);
}

// ---- the service's life ----

// Whether the process is still running (a zombie no longer is).
bool stillRunning(qint64 pid) {
    // Reads /proc/PID/stat; when the file cannot be opened, the process is already gone and
    // reaped, so it counts as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold spaces or parentheses, so the state letter is found
    // after the last ')'. For "12 (a (b)) Z 1", the last ')' is at 9, and 11 is 'Z', a zombie.
    const qsizetype state = line.lastIndexOf(')') + 2; // after "pid (name) "
    return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

// A test process killed outright (no destructor, no handler runs in it) takes its service along.
TEST(LocalServiceLife, ATestKilledOutrightLeavesNoServiceRunning) {
    // The holder program's first output line is read as the pid of the service it started, and its
    // /proc cmdline must name mvservice.
    QProcess test;
    testsupport::endWithThisProcess(test);
    test.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    test.start(QStringLiteral(MV_BIN_DIR "/service_holder"));
    ASSERT_TRUE(test.waitForStarted(10000)) << test.errorString().toStdString();
    QByteArray line;
    // Output can arrive in pieces, so reading goes on until a newline comes or 60 s pass with
    // nothing new.
    while (!line.contains('\n') && test.waitForReadyRead(60000))
        line += test.readAllStandardOutput();
    bool isNumber = false;
    const qint64 service = line.trimmed().toLongLong(&isNumber);
    ASSERT_TRUE(isNumber && service > 0) << line.toStdString();
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(service));
    ASSERT_TRUE(command.open(QIODevice::ReadOnly));
    ASSERT_TRUE(command.readAll().contains("mvservice"));

    // SIGKILL runs no code in the holder, so the service must end without any help from it;
    // stillRunning is polled for up to 30 s.
    test.kill(); // SIGKILL
    ASSERT_TRUE(test.waitForFinished(10000));
    // QProcess reports a process ended by a signal as a crash exit.
    EXPECT_EQ(test.exitStatus(), QProcess::CrashExit);
    const bool ended = QTest::qWaitFor([&] { return !stillRunning(service); }, 30000);
    if (!ended)
        ::kill(static_cast<pid_t>(service), SIGKILL); // leave no orphan behind this failure either
    EXPECT_TRUE(ended) << "mvservice " << service << " outlived its killed test";
}

} // namespace
