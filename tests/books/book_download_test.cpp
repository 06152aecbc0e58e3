// From a read request to an open tab with the real main window, the download window, real files
// in the content folder and the local service's books over HTTPS.
#include "books/book_cache.h"
#include "books/book_requests.h"
#include "books/form_download.h"
#include "books/reader_area.h"
#include "platform/tasks.h"
#include "portal/portal_bridge.h"
#include "service/endpoints.h"
#include "support/gui_helpers.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/pdf_fixture.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "view/pdf_view.h"
#include "widgets/image_button.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::LocalService;
using testsupport::ScriptedPrompts;

using testsupport::waitFor;

using testsupport::child;

namespace {

// Titles the tabs must show for books 1001 and 1002. The first has non-ASCII letters, so the title
// must reach the tab without loss.
const QString kTitle1001 = QStringLiteral("Sejarah Nusantara — Édisi Kedua");
const QString kTitle1002 = QStringLiteral("Ilmu Alam untuk Pemula");
// The prompt that refuses a read request while a download is under way.
const QString kWait = QStringLiteral("Perhatian: Harap Tunggu! Proses Penyiapan Buku Sedang Berjalan");

// Counts the download window's appearances.
class ShowCounter : public QObject {
public:
    int shows = 0;
    // Returning false lets the window handle its Show event as usual; the filter only adds to the
    // count.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// Fixture on a real main window: SetUp starts the reader, fetches the download window and counts
// its Show events. The helpers read the service's request log, the cache table, the tabs and the
// content folder.
class BookDownload : public testsupport::ReaderWindowSuite {
public:
    void SetUp() override {
        startReader(QStringLiteral("1201"));
        // After a fatal failure in startReader the form can't be used, so the rest of SetUp is
        // skipped.
        if (HasFatalFailure())
            return;
        download = form->formDownload();
        download->installEventFilter(&windowShows);
    }

    QString content() const { return form->folders().ContentFolder; }
    QString path(const QString& file) const { return content() + u'/' + file; }

    // Makes a read request as the program does and lets it finish through settle before the caller
    // checks anything.
    void read(const QString& id) {
        form->bookRequests()->bacaBuku(id);
        settle();
    }

    // The service's copy of a book file, used for its bytes and its size.
    QByteArray servicePdf(const QString& file) const {
        return service->get(endpoints::kBookFolder + file).body;
    }
    void putFile(const QString& file, const QByteArray& bytes) {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Paths of book-file requests in the service log, in the order they were made; record posts
    // and other paths are left out.
    QStringList fetched() const {
        QStringList out;
        for (const QJsonValue& r : service->requests())
            if (r.toObject().value(QStringLiteral("path")).toString().startsWith(endpoints::kBookFolder))
                out << r.toObject().value(QStringLiteral("path")).toString();
        return out;
    }
    // Number of posts to the book-record endpoint since the log was last reset.
    int posts() const { return static_cast<int>(service->requests(endpoints::kBookRecord).size()); }
    // The cache rows' file paths, in key order.
    QStringList cacheRows() {
        QStringList out;
        Statement q = reader->database().prepare(QStringLiteral("SELECT name FROM _jqv ORDER BY id_jqv"));
        while (q.step())
            out << q.text(0);
        return out;
    }
    QStringList tabBooks() const {
        QStringList out;
        for (const OpenBook& b : area->OpenBooks())
            out << QString::number(b.BookId) + u' ' + b.Title;
        return out;
    }
    // Every file left in the content folder.
    QStringList contentFiles() const {
        // Folders are left out; hidden and system files are listed too, so no leftover escapes the
        // checks.
        return QDir(content()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    void scriptRecord(const QJsonObject& answer) {
        ASSERT_TRUE(service->script(
            endpoints::kBookRecord,
            {{"body", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}}));
    }
    // Slows book files so that their downloads run for a while; the service's log starts afresh.
    void slowDown(const QStringList& files) {
        // Sizes are read before reset because servicePdf itself makes requests to the service.
        // Sending a third of the size per second makes each download last about three seconds, and
        // qMax keeps the rate at one or more.
        QList<int> sizes;
        for (const QString& file : files)
            sizes << static_cast<int>(servicePdf(file).size());
        service->reset();
        for (int i = 0; i < files.size(); ++i) {
            // An empty file would leave nothing to slow down.
            ASSERT_GT(sizes[i], 0);
            ASSERT_TRUE(service->script(endpoints::kBookFolder + files[i],
                                        {{"bytesPerSecond", qMax(1, sizes[i] / 3)}}));
        }
    }

    FormDownload* download = nullptr;
    ShowCounter windowShows;
};

// The request's edge cases, each from a read request to what is left on disk, in the cache and in the tabs.
struct EdgeCase {
    const char* name;
    // Runs before the request to set up its case; null for none.
    std::function<void(BookDownload&)> arrange;
    QString id;
    int posts;           // book-record posts made
    QStringList fetched; // download requests made
    QStringList rows;    // file names of the cache rows afterwards
    QStringList tabs;    // "id title" of the tabs afterwards
    QStringList shown;   // the prompts, "caption: text"
    // Number of times the download window must have been shown by the request.
    int windowShows;
};

// Lets gtest print a case by its name in failure reports.
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestEdges : public BookDownload, public ::testing::WithParamInterface<EdgeCase> {};

// Setup runs before the prompts and the show count are cleared, so only the request under test
// counts. Afterwards the download window must be hidden and no .part file may remain.
TEST_P(RequestEdges, LeavesTheExpectedFilesRowsAndTabs) {
    const EdgeCase& c = GetParam();
    if (c.arrange)
        c.arrange(*this);
    prompts.clear();
    windowShows.shows = 0;
    read(c.id);
    EXPECT_EQ(posts(), c.posts);
    EXPECT_EQ(fetched(), c.fetched);
    QStringList rows;
    for (const QString& p : cacheRows())
        rows << (p.startsWith(content() + u'/') ? p.mid(content().size() + 1) : p);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(tabBooks(), c.tabs);
    EXPECT_EQ(prompts.lines(), c.shown);
    EXPECT_EQ(windowShows.shows, c.windowShows);
    EXPECT_FALSE(download->isVisible());
    for (const QString& f : contentFiles())
        EXPECT_FALSE(f.endsWith(QStringLiteral(".part"))) << f.toStdString();
}

const QString kBook1001 = QStringLiteral("1001 ") + kTitle1001;

INSTANTIATE_TEST_SUITE_P(
    Books, RequestEdges,
    ::testing::Values(
        EdgeCase{"MissingFileIsDownloadedRecordedAndOpened",
                 nullptr,
                 QStringLiteral("1001"),
                 1,
                 {QStringLiteral("/pc/jqv/buku-1001.pdf")},
                 {QStringLiteral("buku-1001.pdf")},
                 {kBook1001},
                 {},
                 1},
        EdgeCase{"OpenBookIsRefusedWithoutAPost",
                 [](BookDownload& t) {
                     // Opens 1001 first, then clears the log so the second read's posts and
                     // fetches are counted alone. The refusal comes before any record post.
                     t.read(QStringLiteral("1001"));
                     t.service->reset();
                 },
                 QStringLiteral("1001"),
                 0,
                 {},
                 {QStringLiteral("buku-1001.pdf")},
                 {kBook1001},
                 {QStringLiteral("Perhatian: Anda Sedang Membaca Buku Ini")},
                 0},
        EdgeCase{"PresentFileOpensWithoutDownloadOrRow",
                 [](BookDownload& t) {
                     // The whole book is put in place beforehand. The record is still posted, but
                     // no fetch is made and no cache row is added.
                     t.putFile(QStringLiteral("buku-1002.pdf"),
                               t.servicePdf(QStringLiteral("buku-1002.pdf")));
                     t.service->reset();
                 },
                 QStringLiteral("1002"),
                 1,
                 {},
                 {},
                 {QStringLiteral("1002 ") + kTitle1002},
                 {},
                 0},
        EdgeCase{"RowWhoseFileIsGoneDownloadsAgainWithoutANewRow",
                 [](BookDownload& t) {
                     // A row with no file behind it: the book is fetched again and the existing
                     // row stays the only one.
                     BookCache(t.reader->database())
                         .enter(t.path(QStringLiteral("buku-1001.pdf")), QStringLiteral("then"));
                 },
                 QStringLiteral("1001"),
                 1,
                 {QStringLiteral("/pc/jqv/buku-1001.pdf")},
                 {QStringLiteral("buku-1001.pdf")},
                 {kBook1001},
                 {},
                 1},
        EdgeCase{"StalePartFileIsReplaced",
                 [](BookDownload& t) { t.putFile(QStringLiteral("buku-1001.pdf.part"), "left by a crash"); },
                 QStringLiteral("1001"),
                 1,
                 {QStringLiteral("/pc/jqv/buku-1001.pdf")},
                 {QStringLiteral("buku-1001.pdf")},
                 {kBook1001},
                 {},
                 1},
        EdgeCase{"MissingKeysOpenBookZeroWithEmptyTexts",
                 [](BookDownload& t) {
                     // The answer lacks idbuku and any title key, so the tab opens for book 0 with
                     // an empty title.
                     t.scriptRecord({{"code", "PC04000"}, {"nmfile", "buku-1002.pdf"}});
                 },
                 QStringLiteral("1002"),
                 1,
                 {QStringLiteral("/pc/jqv/buku-1002.pdf")},
                 {QStringLiteral("buku-1002.pdf")},
                 {QStringLiteral("0 ")},
                 {},
                 1},
        EdgeCase{"PathInTheFileNameWritesAndFetchesNothing",
                 [](BookDownload& t) {
                     // A name with a path part is refused with E011 before anything is fetched or
                     // written.
                     t.scriptRecord({{"code", "PC04000"}, {"idbuku", 1001}, {"nmfile", "../buku-1001.pdf"}});
                 },
                 QStringLiteral("1001"),
                 1,
                 {},
                 {},
                 {},
                 {QStringLiteral("ERROR: [E011] - Nama File Buku Tidak Valid")},
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The name goes into the address percent-encoded: the service sees the whole name, not a cut one.
TEST_F(BookDownload, FileNameIsPercentEncodedInTheAddress) {
    // Unencoded, # and ? would begin a fragment or a query and cut the name the service sees.
    scriptRecord({{"code", "PC04000"}, {"idbuku", 1001}, {"nmfile", "buku #1001?.pdf"}});
    read(QStringLiteral("1001"));
    EXPECT_EQ(fetched(), QStringList{QStringLiteral("/pc/jqv/buku #1001?.pdf")});
    // The row is kept even though the fetch fails.
    EXPECT_EQ(cacheRows(), QStringList{path(QStringLiteral("buku #1001?.pdf"))});
    // The service has no such book: its 404 is the downloader's reason, and nothing is kept.
    ASSERT_EQ(prompts.entries().size(), 1u);
    EXPECT_EQ(prompts.entries()[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.entries()[0].text.contains(QStringLiteral("404")))
        << prompts.entries()[0].text.toStdString();
    EXPECT_EQ(contentFiles(), QStringList{});
    EXPECT_TRUE(area->OpenBooks().isEmpty());
}

// A download that does not bring the whole book leaves no file and no tab, whatever its status.
struct FaultCase {
    // script is the service's behaviour for the book file; stop makes the test halt the downloader
    // while it runs; caption is the caption the prompt must have.
    const char* name;
    QJsonObject script;
    bool stop;
    QString caption;
    QString text; // empty: any text (the downloader's reason)
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadFaults : public BookDownload, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadFaults, LeaveNoFileAndNoTab) {
    const FaultCase& c = GetParam();
    // Sending a tenth of the size per second keeps a download running for about ten seconds, time
    // enough to stop it mid-file.
    const int size = static_cast<int>(servicePdf(QStringLiteral("buku-1001.pdf")).size());
    QJsonObject script = c.script;
    if (c.stop)
        script.insert(QStringLiteral("bytesPerSecond"), qMax(1, size / 10));
    ASSERT_TRUE(service->script(QStringLiteral("/pc/jqv/buku-1001.pdf"), script));
    form->bookRequests()->bacaBuku(QStringLiteral("1001"));
    if (c.stop) {
        // The stop is sent only once the progress bar shows bytes received, so it interrupts a
        // download that has begun.
        ASSERT_TRUE(waitFor([&] {
            return testsupport::child<QProgressBar>(download, QStringLiteral("clProgressBarDC1"))->value() >
                   0;
        }));
        download->clDownLoader1->stop();
    }
    settle();
    // Exactly one prompt: the fault is reported once, whatever its cause.
    ASSERT_EQ(prompts.entries().size(), 1u) << prompts.lines().join(u'\n').toStdString();
    EXPECT_EQ(prompts.entries()[0].caption, c.caption);
    if (!c.text.isEmpty())
        EXPECT_EQ(prompts.entries()[0].text, c.text);
    else
        EXPECT_FALSE(prompts.entries()[0].text.isEmpty());
    // Neither the book nor its .part file may remain in the content folder.
    EXPECT_EQ(contentFiles(), QStringList{});
    EXPECT_TRUE(area->OpenBooks().isEmpty());
    EXPECT_FALSE(download->isVisible());
    EXPECT_EQ(area->OpenBookCount(), 0);
}

// The cases are a 404, a connection cut mid-file with or without a length, an empty body and a
// user stop. The first three need only some reason text; the last two need a fixed text under the
// caption Message.
INSTANTIATE_TEST_SUITE_P(
    Books, DownloadFaults,
    ::testing::Values(
        FaultCase{"NotFound", {{"status", 404}}, false, QStringLiteral("Error"), {}},
        FaultCase{"DroppedMidFile", {{"dropAfterBytes", 3000}}, false, QStringLiteral("Error"), {}},
        FaultCase{"CutWithoutLength",
                  {{"noContentLength", true}, {"dropAfterBytes", 3000}},
                  false,
                  QStringLiteral("Error"),
                  {}},
        FaultCase{"EmptyBody",
                  {{"body", ""}, {"contentType", "application/pdf"}},
                  false,
                  QStringLiteral("Message"),
                  QStringLiteral("Process completed with some warnings")},
        FaultCase{"Stopped", {}, true, QStringLiteral("Message"), QStringLiteral("Process stopped")}),
    [](const auto& info) { return std::string(info.param.name); });

struct HostileCase {
    const char* name;
    // Writes the hostile PDF at the given path and returns the path it wrote.
    QString (*write)(const QString& path);
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Peak resident memory of this process, the reader, in KiB.
qint64 peakMemoryKiB() {
    // Reads the VmHWM line of /proc/self/status, whose value is in kB. Returns -1 when the file
    // can't be opened or lacks that line, and -1 passes the limits below.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

class HostileBooks : public BookDownload, public ::testing::WithParamInterface<HostileCase> {};

// A file that makes the PDF library loop or blow up costs the child that checks it: the user is
// told, the window answers meanwhile, the reader's memory stays small and the next book opens.
TEST_P(HostileBooks, AreRefusedWhileTheWindowAnswersAndTheNextBookOpens) {
    QTemporaryDir dir;
    QFile hostile(GetParam().write(dir.filePath(QStringLiteral("hostile.pdf"))));
    ASSERT_TRUE(hostile.open(QIODevice::ReadOnly));
    // The service sends the hostile file's bytes as book 1001, marked as a PDF.
    ASSERT_TRUE(service->script(endpoints::kBookFolder + QStringLiteral("buku-1001.pdf"),
                                {{"bodyBase64", QString::fromLatin1(hostile.readAll().toBase64())},
                                 {"contentType", "application/pdf"}}));
    form->bookRequests()->bacaBuku(QStringLiteral("1001"));
    // A busy window with an idle downloader means the file has arrived and is being checked.
    const auto checking = [&] { return download->isBusy() && !download->clDownLoader1->isBusy(); };
    ASSERT_TRUE(waitFor(checking));

    auto* box = child<QLineEdit>(area, QStringLiteral("ePencarianKata"));
    // Typing reaches the search box only if the window's event loop runs while the check is under
    // way.
    QTest::keyClicks(box, QStringLiteral("masih hidup"));
    EXPECT_EQ(box->text(), QStringLiteral("masih hidup"));
    // If the check ended first, the typing proves nothing about the window answering during it.
    EXPECT_TRUE(checking()) << "the check ended before the window was tried";

    ASSERT_TRUE(waitFor([&] { return !download->isBusy(); }));
    ASSERT_EQ(prompts.entries().size(), 1u) << prompts.lines().join(u'\n').toStdString();
    EXPECT_EQ(prompts.entries()[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.entries()[0].text.startsWith(QStringLiteral("The book cannot be read")))
        << prompts.entries()[0].text.toStdString();
    EXPECT_TRUE(area->OpenBooks().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("buku-1001.pdf"))));
    // 1536·1024 KiB is 1.5 GiB: the hostile file must not swell the reader itself.
    EXPECT_LT(peakMemoryKiB(), 1536 * 1024);

    prompts.clear();
    // The reader still opens the next book, all 16 pages of it, with no prompt.
    read(QStringLiteral("1002"));
    EXPECT_EQ(area->OpenBookCount(), 1);
    EXPECT_EQ(area->GetActivePdfView()->pageCount(), 16);
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Books, HostileBooks,
    ::testing::Values(HostileCase{"PageTreeListingItself",
                                  [](const QString& p) { return testsupport::writeSelfListingPageTree(p); }},
                      HostileCase{"NestedFormsOfTenMillionWords",
                                  [](const QString& p) { return testsupport::writeNestedFormsPdf(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Pixels of the page in sight drawn in a colour `wanted` accepts.
int pixelsOnPage(view::PdfView& v, const std::function<bool(QColor)>& wanted) {
    // Pending paints run first so the grab shows the current page.
    QCoreApplication::processEvents();
    const QImage shot = v.viewport()->grab().toImage();
    // The page rectangle is clipped to the shot, so only the visible part is counted.
    const QRect page = v.GetPageRect().intersected(shot.rect());
    int n = 0;
    for (int y = page.top(); y <= page.bottom(); ++y)
        for (int x = page.left(); x <= page.right(); ++x)
            n += wanted(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// A book that passes the check but has a page further in that makes the PDF library run for
// minutes: paging to it shows a message in its place while the window answers, the pages around it
// render, the reader's memory stays small, and closing the tab and the reader are not held up.
TEST_F(BookDownload, AHostilePageDeeperInShowsAMessageWhileTheWindowAnswers) {
    QTemporaryDir dir;
    QFile book(testsupport::writeNestedFormsPdf(dir.filePath(QStringLiteral("hostile.pdf")), 3, 3));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    ASSERT_TRUE(service->script(endpoints::kBookFolder + QStringLiteral("buku-1001.pdf"),
                                {{"bodyBase64", QString::fromLatin1(book.readAll().toBase64())},
                                 {"contentType", "application/pdf"}}));
    read(QStringLiteral("1001"));
    ASSERT_EQ(area->OpenBookCount(), 1) << prompts.lines().join(u'\n').toStdString();
    view::PdfView* v = area->GetActivePdfView();
    ASSERT_EQ(v->pageCount(), 7);
    using Readiness = view::PdfView::PageReadiness;

    v->setFocus();
    // The book has seven pages. Three PageDown presses bring index 3 into view, and that page must
    // not be ready at once.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(v, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    ASSERT_EQ(v->pageIndex(), 3);
    EXPECT_NE(v->pageReadiness(3), Readiness::Ready);
    // Typing works while page 3 is still pending, so its rendering doesn't hold up the window.
    auto* box = child<QLineEdit>(area, QStringLiteral("ePencarianKata"));
    QTest::keyClicks(box, QStringLiteral("masih hidup"));
    EXPECT_EQ(box->text(), QStringLiteral("masih hidup"));

    // Page 3 ends as Unrenderable with no image, and the message drawn in its place is counted as
    // strongly red pixels.
    ASSERT_TRUE(waitFor([&] { return v->pageReadiness(3) == Readiness::Unrenderable; }));
    EXPECT_FALSE(v->hasPageImage(3));
    // red accepts a strong red with little green or blue; ink accepts any dark pixel, such as text
    // draws.
    const auto red = [](QColor c) { return c.red() > 120 && c.green() < 80 && c.blue() < 80; };
    const auto ink = [](QColor c) { return c.lightness() < 100; };
    EXPECT_GT(pixelsOnPage(*v, red), 50) << "no message in the page's place";
    // Indices 4, 6 and 2 are pages 5, 7 and 3, so pages after and before the hostile one must
    // render.
    for (int page : {4, 6, 2}) {
        v->setPageIndex(page);
        // On a busy machine a new clearance child may take longer than a paint waits.
        ASSERT_TRUE(waitFor([&] { return v->pageReadiness(page) == Readiness::Ready; })) << page;
        EXPECT_GT(pixelsOnPage(*v, ink), 20) << "page " << page + 1 << " shows no text";
    }
    EXPECT_LT(peakMemoryKiB(), 1536 * 1024);

    // Closing while the hostile page is in view must still finish and empty the tabs.
    v->setPageIndex(3);
    QTest::mouseClick(child<ImageButton>(area, QStringLiteral("btnCloseBook")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return area->OpenBookCount() == 0; }));
}

// A book whose file is present opens while another downloads; the download then opens its own book.
// A kept copy that no longer opens (a disk fault, a copy an older version kept after a cut
// download) would block the book for ever: it is fetched again and opens.
TEST_F(BookDownload, ADamagedKeptCopyIsFetchedAgainAndOpens) {
    // Half of the real file plus a cache row make a kept copy that doesn't open.
    const QByteArray whole = servicePdf(QStringLiteral("buku-1001.pdf"));
    putFile(QStringLiteral("buku-1001.pdf"), whole.left(whole.size() / 2));
    BookCache(reader->database()).enter(path(QStringLiteral("buku-1001.pdf")), QStringLiteral("then"));
    service->reset();
    read(QStringLiteral("1001"));
    // The damaged copy is fetched once more, opens without a prompt and keeps its single row.
    EXPECT_EQ(fetched(), QStringList{endpoints::kBookFolder + QStringLiteral("buku-1001.pdf")});
    EXPECT_EQ(area->OpenBookCount(), 1);
    EXPECT_EQ(cacheRows().size(), 1);
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

TEST_F(BookDownload, EachRequestOpensTheBookItFetched) {
    // 1001 downloads slowly while 1002's file is already present.
    slowDown({QStringLiteral("buku-1001.pdf")});
    putFile(QStringLiteral("buku-1002.pdf"), servicePdf(QStringLiteral("buku-1002.pdf")));
    form->bookRequests()->bacaBuku(QStringLiteral("1001"));
    ASSERT_TRUE(waitFor([&] { return download->isBusy(); }));
    form->bookRequests()->bacaBuku(QStringLiteral("1002"));
    // 1002 opens from its file while 1001 is still downloading.
    ASSERT_TRUE(waitFor([&] { return area->OpenBooks().size() == 1; }));
    EXPECT_TRUE(download->isBusy());
    EXPECT_EQ(tabBooks(), QStringList{QStringLiteral("1002 ") + kTitle1002});
    settle();
    // After the download, 1001 gets its own tab after 1002's and becomes the active one: the title
    // label, the page box 1/28 and the page count are all its own.
    EXPECT_EQ(tabBooks(), (QStringList{QStringLiteral("1002 ") + kTitle1002, kBook1001}));
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(), kTitle1001);
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("1/28"));
    EXPECT_EQ(area->GetActivePdfView()->pageCount(), 28);
    EXPECT_TRUE(prompts.lines().isEmpty()) << prompts.lines().join(u'\n').toStdString();
}

// Two requests whose handlers both need the window: the later one is refused with the bridge's wait
// text and writes nothing; the portal's own test refuses further requests while the download runs.
TEST_F(BookDownload, ASecondDownloadIsRefusedWhileOneRuns) {
    // Both books download slowly, so the first is still running when the second request arrives.
    slowDown({QStringLiteral("buku-1001.pdf"), QStringLiteral("buku-1003.pdf")});
    form->bookRequests()->bacaBuku(QStringLiteral("1001"));
    form->bookRequests()->bacaBuku(QStringLiteral("1003"));
    ASSERT_TRUE(waitFor([&] { return prompts.lines().contains(kWait); }))
        << prompts.lines().join(u'\n').toStdString();
    EXPECT_TRUE(download->isBusy());
    // The portal's read request is refused by the bridge meanwhile.
    form->portalBridge().Chromium1Jsdialog(QUrl(service->baseUrl() + u'/'), QStringLiteral("BACA|1004"));
    EXPECT_EQ(prompts.lines(), (QStringList{kWait, kWait}));
    settle();
    ASSERT_EQ(fetched().size(), 1);
    ASSERT_EQ(cacheRows().size(), 1);
    // Which request won isn't assumed: the fetched file decides, and the row, the tab's book id
    // and the content folder must all agree with it.
    const QString file = fetched().first().mid(endpoints::kBookFolder.size());
    EXPECT_EQ(cacheRows().first(), path(file));
    ASSERT_EQ(area->OpenBooks().size(), 1);
    EXPECT_EQ(QStringLiteral("buku-") + QString::number(area->OpenBooks().first().BookId) +
                  QStringLiteral(".pdf"),
              file);
    EXPECT_EQ(contentFiles(), QStringList{file});
    // Both requests posted their book record, so the refusal comes after the post.
    EXPECT_EQ(service->requests(endpoints::kBookRecord).size(), 2);
}

// The fourth book is refused by the bridge; three open at once.
TEST_F(BookDownload, UpToThreeBooksAtOnce) {
    // Read requests as the portal sends them from the service's page, each left to finish before
    // the next.
    const QUrl origin(service->baseUrl() + u'/');
    for (const char* id : {"1001", "1002", "1003", "1004"}) {
        form->portalBridge().Chromium1Jsdialog(origin, QStringLiteral("BACA|") + QLatin1String(id));
        settle();
    }
    EXPECT_EQ(area->OpenBookCount(), 3);
    EXPECT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->count(), 3);
    // Only the fourth request is refused, with the over-limit text, and it makes no record post,
    // so there are three posts in all.
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("Perhatian: Anda Telah Melebihi Jumlah Baca")});
    EXPECT_EQ(posts(), 3);
}

} // namespace
