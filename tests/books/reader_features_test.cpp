// The reader's features as a user meets them: the real main window with its sync, report and copy
// menu, real page views, the local service's own books fetched over HTTPS by the reader's requests.
#include "annotations/annotation_controller.h"
#include "annotations/annotation_store.h"
#include "annotations/annotation_sync.h"
#include "annotations/note_window.h"
#include "books/book_requests.h"
#include "books/form_download.h"
#include "books/reader_area.h"
#include "net/downloader.h"
#include "net/termination_signals.h"
#include "platform/tasks.h"
#include "portal/portal_bridge.h"
#include "reading/reading_report.h"
#include "service/endpoints.h"
#include "support/gui_helpers.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "view/pdf_view.h"
#include "widgets/image_button.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using testsupport::child;
using testsupport::ScriptedPrompts;
using testsupport::waitFor;

// The demo account: the service keeps its readings, last pages and annotations.
const QString kUser = QStringLiteral("1201");

void saveArtifact(const QImage& picture, const QString& name) {
    const QString dir = qEnvironmentVariable("MV_ARTIFACTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    picture.save(dir + u'/' + name);
}

// The annotation rows without their local keys, in the order they were made.
const char* const kRectangleColumns =
    "SELECT id_user, id_buku, page_index, an_type, an_left, an_top, an_right, "
    "an_bottom, p_left, p_top, p_right, p_bottom FROM anotasi ORDER BY id_an";
const char* const kCommentColumns =
    "SELECT id_user, id_buku, page_index, text_comment, an_left, an_top, an_right, an_bottom, p_left, p_top, "
    "p_right, p_bottom, font_color, font_name, font_size, font_style FROM anotasi_comment ORDER BY id_text";

using testsupport::fieldsOf;

// The body of a logged upload.
QJsonObject uploadBodyOf(const QJsonValue& request) {
    return QJsonDocument::fromJson(request.toObject().value(QStringLiteral("body")).toString().toUtf8())
        .object();
}
// The rectangle rows of an upload body.
QJsonArray uploadedRectangles(const QJsonObject& body) {
    return body.value(QStringLiteral("isi"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("rectangle"))
        .toArray();
}
// A rectangle item as the service keeps and answers it.
QJsonObject serviceRectangle(int page, int left) {
    return {{"id_an", "9001"},   {"id_user", kUser},
            {"id_buku", "1001"}, {"page_index", QString::number(page)},
            {"an_type", "0"},    {"an_left", QString::number(left)},
            {"an_top", "20"},    {"an_right", "200"},
            {"an_bottom", "60"}, {"p_left", "0"},
            {"p_top", "0"},      {"p_right", "560"},
            {"p_bottom", "793"}};
}
// The service's state holding one rectangle of book 1001 for the user.
QJsonObject serviceSetOf1001(const QJsonObject& rectangle) {
    return {{"annotations", QJsonArray{QJsonObject{{"iduser", kUser},
                                                   {"idbuku", "1001"},
                                                   {"rectangle", QJsonArray{rectangle}},
                                                   {"comment", QJsonArray{}}}}}};
}

class ReaderFeatures : public testsupport::ReaderWindowSuite {
protected:
    void SetUp() override {
        startReader(kUser);
        if (HasFatalFailure())
            return;
        activate();
    }

    void activate() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    // The program's end: its windows go, then the background tasks get their bounded time.
    void endProgram() {
        reader.reset();
        form = nullptr;
        area = nullptr;
        EXPECT_TRUE(tasks::finishSharedPool(10000));
    }
    // The next start of the reader in the same home, against the same service.
    void restart() {
        endProgram();
        reader = testsupport::showReaderWindow(prompts, passwords, starter, kUser);
        form = &reader->window();
        area = form->readerArea();
        activate();
    }

    // A read request of the portal for a book of the service's catalogue.
    void read(const QString& id) {
        form->bookRequests()->bacaBuku(id);
        settle();
    }

    QTabWidget* tabs() const { return child<QTabWidget>(area, QStringLiteral("PageControl1")); }
    void clickTab(int index) {
        QTabBar* bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    void clickButton(const char* name) {
        QTest::mouseClick(child<ImageButton>(area, QString::fromLatin1(name)), Qt::LeftButton);
    }
    QStringList openIds() const { return area->openBookIds(); }

    // Where a word of the shown page lies on the view (viewport pixels).
    static QRect wordBox(view::PdfView* v, const QString& word) {
        v->HightlightText(word, true, true);
        const QList<QRect> boxes = v->highlightBoxes();
        v->HightlightText(QString(), false, false);
        EXPECT_FALSE(boxes.isEmpty()) << word.toStdString();
        return boxes.value(0);
    }

    // A left drag as the window system hands it over: the events go to the main window, which
    // gives them to the widget under the pointer.
    void drag(view::PdfView* v, QPoint from, QPoint to, const std::function<void()>& halfWay = {}) {
        QWindow* window = form->windowHandle();
        const QPoint a = v->viewport()->mapTo(form, from);
        const QPoint b = v->viewport()->mapTo(form, to);
        QTest::mouseMove(window, a);
        QTest::mousePress(window, Qt::LeftButton, {}, a);
        for (int step = 1; step <= 4; ++step) {
            QTest::mouseMove(window, a + (b - a) * step / 4);
            if (step == 2 && halfWay)
                halfWay();
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, b);
        QCoreApplication::processEvents();
    }
    // A highlight saved on the shown page of the view, its corners relative to the page's corner.
    void drawHighlight(view::PdfView* v, QPoint from, QPoint to) {
        const QPoint corner = v->GetPageRect().topLeft();
        clickButton("btnSquare");
        prompts.answerNext(PromptAnswer::Yes);
        drag(v, corner + from, corner + to);
    }
    // Drags from the start of the first word to the end of the last, along their middle line.
    void dragOver(view::PdfView* v, const QString& first, const QString& last) {
        const QRect a = wordBox(v, first);
        const QRect b = wordBox(v, last);
        drag(v, QPoint(a.left() + 1, a.center().y()), QPoint(b.right() - 1, b.center().y()));
    }
    // Ctrl+C typed on the keyboard, to the widget with the focus.
    void ctrlC() {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }

    // The rows a query returns, each as "|value|value|...|".
    QStringList rows(const char* sql) {
        QStringList out;
        Statement q = reader->database().prepare(QString::fromLatin1(sql));
        while (q.step()) {
            QString row = QStringLiteral("|");
            for (int c = 0; c < q.columnCount(); ++c)
                row += q.text(c) + u'|';
            out << row;
        }
        return out;
    }
    // A table's rows as the upload carries them: every column with a value, as text.
    QList<QJsonObject> rowObjects(const QString& table) {
        QList<QJsonObject> out;
        Statement q = reader->database().prepare(QStringLiteral("SELECT * FROM ") + table +
                                                 QStringLiteral(" ORDER BY rowid"));
        while (q.step()) {
            QJsonObject row;
            for (int c = 0; c < q.columnCount(); ++c)
                if (!q.isNull(c) && !q.text(c).isEmpty())
                    row.insert(q.columnName(c), q.text(c));
            out << row;
        }
        return out;
    }
    static QList<QJsonObject> objects(const QJsonArray& array) {
        QList<QJsonObject> out;
        for (const QJsonValue& v : array)
            out << v.toObject();
        return out;
    }
    // The box of the first row a query returns (left, top, right, bottom).
    QRect box(const char* sql) {
        Statement q = reader->database().prepare(QString::fromLatin1(sql));
        EXPECT_TRUE(q.step()) << sql;
        return QRect(QPoint(int(q.integer(0)), int(q.integer(1))),
                     QPoint(int(q.integer(2)), int(q.integer(3))));
    }
    // A pixel of the view as it shows now.
    static QColor pixel(view::PdfView* v, QPoint at) {
        return v->viewport()->grab().toImage().pixelColor(at);
    }

    NoteWindow& notes() const { return reader->notes(); }
};

// A highlight and a note drawn in the main window go to the service when the tab closes,
// and come back from it, painted, when the book opens again after the local rows were lost.
TEST_F(ReaderFeatures, AnnotationsSurviveCloseLocalWipeAndReopen) {
    read(QStringLiteral("1001"));
    view::PdfView* v = area->GetActivePdfView();
    ASSERT_NE(v, nullptr);
    v->setPageIndex(4);
    QCoreApplication::processEvents();
    const QRect page = v->GetPageRect();
    const QPoint corner = page.topLeft();

    clickButton("btnSquare");
    prompts.answerNext(PromptAnswer::Yes);
    drag(v, corner + QPoint(60, 120), corner + QPoint(300, 180));
    clickButton("btnText");
    drag(v, corner + QPoint(80, 400), corner + QPoint(200, 430));
    ASSERT_TRUE(notes().isVisible());
    auto* editor = child<QTextEdit>(&notes(), QStringLiteral("RichEdit1"));
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("Catatan Sriwijaya"));
    QTest::mouseClick(child<QPushButton>(&notes(), QStringLiteral("Button1")), Qt::LeftButton);
    EXPECT_EQ(prompts.lines(), (QStringList{QStringLiteral("Confirm: Simpan Box Highlight?"),
                                            QStringLiteral(": Text Tersimpan")}));
    // A paint puts the boxes on the page's grid; from then on they stay where they are.
    v->repaintNow();
    const QStringList rectangles = rows(kRectangleColumns);
    const QStringList comments = rows(kCommentColumns);
    ASSERT_EQ(rectangles.size(), 2); // the highlight and the note's frame
    ASSERT_EQ(comments.size(), 1);
    EXPECT_TRUE(comments[0].contains(QStringLiteral("|Catatan Sriwijaya|"))) << comments[0].toStdString();
    const QRect highlight = box("SELECT an_left, an_top, an_right, an_bottom FROM anotasi WHERE an_type = 0");
    const QRect note = box("SELECT an_left, an_top, an_right, an_bottom FROM anotasi_comment");

    // The close uploads the whole local set, row by row as stored.
    const QList<QJsonObject> stored{rowObjects(QStringLiteral("anotasi"))};
    const QList<QJsonObject> storedNotes{rowObjects(QStringLiteral("anotasi_comment"))};
    clickButton("btnCloseBook");
    settle();
    const QJsonArray uploads = service->requests(endpoints::kInsertAnnotations);
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject body =
        QJsonDocument::fromJson(uploads[0].toObject().value(QStringLiteral("body")).toString().toUtf8())
            .object();
    EXPECT_EQ(body.keys(), (QStringList{"code", "id_buku", "iduser", "isi", "uuid"}));
    EXPECT_EQ(body.value(QStringLiteral("code")).toString(), QStringLiteral("201"));
    EXPECT_EQ(body.value(QStringLiteral("iduser")).toString(), kUser);
    EXPECT_EQ(body.value(QStringLiteral("id_buku")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(body.value(QStringLiteral("uuid")).toString(), form->DeviceId());
    const QJsonObject set = body.value(QStringLiteral("isi")).toArray().at(0).toObject();
    EXPECT_EQ(objects(set.value(QStringLiteral("rectangle")).toArray()), stored);
    EXPECT_EQ(objects(set.value(QStringLiteral("comment")).toArray()), storedNotes);

    // The local rows are lost; the book opens again with its annotations shown, and the service's
    // answer comes late, after the page has been painted without them.
    reader->database().exec(QStringLiteral("DELETE FROM anotasi; DELETE FROM anotasi_comment;"));
    ASSERT_TRUE(service->script(endpoints::kGetAnnotations, {{"delayMs", 1500}}));
    prompts.clear();
    prompts.answerNext(PromptAnswer::Ok); // back to the page read last
    form->bookRequests()->bacaBuku(QStringLiteral("1001"));
    ASSERT_TRUE(waitFor([&] { return area->OpenBookCount() == 1; }));
    area->waitForLastPageQueries();
    QCoreApplication::processEvents();
    v = area->GetActivePdfView();
    ASSERT_EQ(v->pageIndex(), 4);
    clickButton("btnView");
    ASSERT_TRUE(area->activeBook()->ViewFlag);
    ASSERT_EQ(v->GetPageRect(), page);
    // The middle of the highlight's red top edge and a point of the note's blue left edge.
    const QPoint highlightEdge(highlight.center().x(), highlight.top());
    const QPoint noteFrame(note.left(), note.top() + 3);
    EXPECT_NE(pixel(v, highlightEdge), QColor(255, 0, 0)) << "painted before the service answered";
    settle();

    EXPECT_EQ(rows(kRectangleColumns), rectangles);
    EXPECT_EQ(rows(kCommentColumns), comments);
    EXPECT_EQ(service->requests(endpoints::kGetAnnotations).size(), 2);
    // The answer repainted the open page: the red highlight frame and the blue note frame show,
    // and the rows stay as they came.
    ASSERT_TRUE(waitFor([&] { return pixel(v, highlightEdge) == QColor(255, 0, 0); }));
    EXPECT_EQ(pixel(v, noteFrame), QColor(0, 0, 255));
    EXPECT_EQ(rows(kRectangleColumns), rectangles);
    EXPECT_EQ(rows(kCommentColumns), comments);
    saveArtifact(form->grab().toImage(), QStringLiteral("annotations-back-from-the-service.png"));
    EXPECT_EQ(prompts.lines(),
              QStringList{QStringLiteral("Confirm: Mulai dari halaman terakhir yang anda baca?")});
}

// With three books open, a loan withdrawn at the service closes its tab at the next
// report; the close sends the book's last page and its annotations.
TEST_F(ReaderFeatures, ReportClosesTheTabWhoseReadingTheServiceDropped) {
    for (const char* id : {"1001", "1002", "1003"})
        read(QString::fromLatin1(id));
    ASSERT_EQ(openIds(), (QStringList{"1001", "1002", "1003"}));
    const QList<OpenBook> books = area->OpenBooks();
    clickTab(1);
    area->GetActivePdfView()->setPageIndex(5);
    annot::insertRectangleRow(reader->database(), kUser, QStringLiteral("1002"), 5, 0, {0, 0, 560, 793},
                              {40, 50, 200, 90});
    clickTab(0);
    ASSERT_TRUE(service->setState(
        {{"readings", QJsonObject{{kUser, QJsonArray{QStringLiteral("1001"), QStringLiteral("1003")}}}}}));

    ReadingReport* report = form->readingReport();
    QSignalSpy done(report, &ReadingReport::reportDone);
    report->TimerCounterTimer();
    EXPECT_FALSE(report->TimerCounter->isActive());
    ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
    settle();

    EXPECT_EQ(openIds(), (QStringList{"1001", "1003"}));
    EXPECT_TRUE(report->TimerCounter->isActive());
    const QJsonArray reports = service->requests(endpoints::kReadingReport);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(fieldsOf(reports[0]),
              testsupport::fieldPairs(
                  {{"idbaca", QString::number(books[0].ReadingId)}, {"status", "1"}, {"iduser", kUser}}));
    const QJsonArray pages = service->requests(endpoints::kSaveLastPage);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(fieldsOf(pages[0]), testsupport::fieldPairs({{"id", QString::number(books[1].ReadingId)},
                                                           {"page", "5"},
                                                           {"iduser", kUser},
                                                           {"idbuku", "1002"}}));
    const QJsonArray uploads = service->requests(endpoints::kInsertAnnotations);
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject body =
        QJsonDocument::fromJson(uploads[0].toObject().value(QStringLiteral("body")).toString().toUtf8())
            .object();
    EXPECT_EQ(body.value(QStringLiteral("id_buku")).toString(), QStringLiteral("1002"));
    const QJsonArray uploaded = body.value(QStringLiteral("isi"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("rectangle"))
                                    .toArray();
    ASSERT_EQ(uploaded.size(), 1);
    EXPECT_EQ(uploaded[0].toObject().value(QStringLiteral("page_index")).toString(), QStringLiteral("5"));
    // The service has ended that reading and keeps the page; the other two read on.
    const QJsonObject state = service->state();
    EXPECT_TRUE(state.value(QStringLiteral("lastPages"))
                    .toArray()
                    .contains(QJsonObject{{"iduser", kUser}, {"idbuku", "1002"}, {"page", 5}}))
        << QJsonDocument(state).toJson().toStdString();
    EXPECT_TRUE(prompts.lines().isEmpty()) << prompts.lines().join(u'\n').toStdString();
}

// "Salin Info Buku" chosen in one tab; a plain Ctrl+C later in another tab puts that
// tab's book details around its own selection.
TEST_F(ReaderFeatures, CopyModeChosenInOneTabShapesCtrlCInAnother) {
    read(QStringLiteral("1001"));
    read(QStringLiteral("1002"));
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("PopupCopy"))
            menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);

    clickTab(0);
    view::PdfView* first = area->GetActivePdfView();
    first->setPageIndex(6); // page 3 after four front-matter pages
    dragOver(first, QStringLiteral("Kekuatan"), QStringLiteral("laut"));
    const QString phrase1 = first->selectedText();
    ASSERT_EQ(phrase1.simplified(), QStringLiteral("Kekuatan laut"));
    const QPoint onPage = first->viewport()->mapTo(form, first->GetPageRect().center());
    QTest::mousePress(form->windowHandle(), Qt::RightButton, {}, onPage);
    QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, onPage);
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    QAction* info = menu->actions().value(0);
    ASSERT_EQ(info->text(), QStringLiteral("Salin Info Buku"));
    const QPoint item = menu->actionGeometry(info).center();
    QTest::mouseMove(menu, item);
    QTest::mouseClick(menu, Qt::LeftButton, {}, item);
    const QString block1 =
        QStringLiteral("Judul : Sejarah Nusantara — Édisi Kedua\r\nPenerbit : Selvor Pustaka\r\n"
                       "Penulis : Ratna Wulandari\r\nHalaman : 3\r\nFrase : ") +
        phrase1 + QStringLiteral("\r\nTahun Terbit : 2019");
    EXPECT_TRUE(waitFor([&] { return clipboard() == block1; })) << clipboard().toStdString();

    clickTab(1);
    view::PdfView* second = area->GetActivePdfView();
    second->setPageIndex(1);
    dragOver(second, QStringLiteral("Uap"), QStringLiteral("awan"));
    const QString phrase2 = second->selectedText();
    ASSERT_EQ(phrase2.simplified(), QStringLiteral("Uap air naik dan membentuk awan"));
    ctrlC();
    EXPECT_EQ(clipboard(),
              QStringLiteral("Judul : Ilmu Alam untuk Pemula\r\nPenerbit : Penerbit Cahaya Ilmu\r\n"
                             "Penulis : Budi Santoso\r\nHalaman : 2\r\nFrase : ") +
                  phrase2 + QStringLiteral("\r\nTahun Terbit : 2021"));
    EXPECT_TRUE(prompts.lines().isEmpty()) << prompts.lines().join(u'\n').toStdString();
}

// A drag selects and Ctrl+C copies in each of three tabs of the catalogue's books, in
// later tabs as in the first (book 1003's author line included), also after the selection switch
// went off and on again.
TEST_F(ReaderFeatures, EachOfThreeTabsSelectsAndCopies) {
    for (const char* id : {"1001", "1002", "1003"})
        read(QString::fromLatin1(id));
    ASSERT_EQ(openIds(), (QStringList{"1001", "1002", "1003"}));
    ASSERT_TRUE(prompts.lines().isEmpty()) << prompts.lines().join(u'\n').toStdString();

    struct Drag {
        int tab;
        int page; // 0-based
        bool switchOffAndOn;
        int margin; // where the drag starts before the first word and ends after the last
        const char* first;
        const char* last;
        const char* expected;
    };
    const Drag drags[] = {
        // A line of its own on a title page, from just before it to just after it.
        {2, 0, false, 4, "Siti", "Aminah", "Siti Aminah"},
        // Words within running text, from the first letter to the last.
        {2, 2, false, -1, "tinggal", "ibunya", "tinggal bersama ibunya"},
        {1, 0, false, -1, "menguap", "matahari", "menguap karena panas matahari"},
        {0, 0, false, 4, "Ratna", "Wulandari", "Ratna Wulandari"},
        {0, 4, false, -1, "menguasai", "perdagangan", "menguasai jalur perdagangan"},
        {1, 0, true, -1, "menguap", "matahari", "menguap karena panas matahari"},
        {2, 0, true, 4, "Siti", "Aminah", "Siti Aminah"},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(QStringLiteral("tab %1, page %2: %3")
                         .arg(d.tab + 1)
                         .arg(d.page + 1)
                         .arg(d.expected)
                         .toStdString());
        clickTab(d.tab);
        if (d.switchOffAndOn) {
            clickButton("btnSelect");
            clickButton("btnSelect");
        }
        view::PdfView* v = area->GetActivePdfView();
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->allowUserTextSelection());
        v->setPageIndex(d.page);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const QRect a = wordBox(v, QString::fromLatin1(d.first));
        const QRect b = wordBox(v, QString::fromLatin1(d.last));
        drag(v, QPoint(a.left() - d.margin, a.center().y()), QPoint(b.right() + d.margin, b.center().y()));
        EXPECT_EQ(v->selectedText().simplified(), QString::fromLatin1(d.expected));
        EXPECT_EQ(QApplication::focusWidget(), v);
        ctrlC();
        EXPECT_EQ(clipboard().simplified(), QString::fromLatin1(d.expected));
    }
}

// Ways a reader ends with books open: the window's close (its button, Alt+F4, the window manager)
// and the desktop's log-out, which sends SIGTERM.
struct QuitWay {
    const char* name;
    bool bySignal;
};
void PrintTo(const QuitWay& w, std::ostream* os) {
    *os << w.name;
}

class ReaderQuit : public ReaderFeatures, public ::testing::WithParamInterface<QuitWay> {};

// Quitting with two books open sends both last pages and both annotation sets, a book still on
// its way leaves no part file, and the next start offers the page read last and shows the highlight.
TEST_P(ReaderQuit, SendsEveryOpenBookAndTheNextStartFindsItAgain) {
    read(QStringLiteral("1001"));
    view::PdfView* first = area->GetActivePdfView();
    first->setPageIndex(2);
    QCoreApplication::processEvents();
    const QRect page = first->GetPageRect();
    drawHighlight(first, QPoint(60, 120), QPoint(300, 180));
    ASSERT_EQ(rows(kRectangleColumns).size(), 1);
    first->repaintNow(); // a paint puts the box on the page's grid
    const QRect highlight = box("SELECT an_left, an_top, an_right, an_bottom FROM anotasi");
    first->setPageIndex(4);
    read(QStringLiteral("1002"));
    area->GetActivePdfView()->setPageIndex(6);
    const QList<OpenBook> books = area->OpenBooks();
    // A third book is still being fetched when the reader ends.
    ASSERT_TRUE(service->script(endpoints::kBookFolder + QStringLiteral("buku-1003.pdf"),
                                {{"bytesPerSecond", 2000}}));
    const QString content = form->folders().ContentFolder;
    form->bookRequests()->bacaBuku(QStringLiteral("1003"));
    ASSERT_TRUE(waitFor([&] {
        return QFile::exists(net::Downloader::partPath(content + QStringLiteral("/buku-1003.pdf")));
    }));
    prompts.clear();

    net::TerminationSignals termination;
    QObject::connect(&termination, &net::TerminationSignals::received, form, [&] { form->close(); });
    if (GetParam().bySignal)
        ASSERT_EQ(::raise(SIGTERM), 0);
    else
        form->close();
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
    endProgram();

    EXPECT_EQ(QDir(content).entryList(QDir::Files), (QStringList{"buku-1001.pdf", "buku-1002.pdf"}));
    QMap<QString, QJsonArray> pages; // by book
    for (const QJsonValue& r : service->requests(endpoints::kSaveLastPage))
        pages[fieldsOf(r).at(3).toArray().at(1).toString()] = fieldsOf(r);
    EXPECT_EQ(
        pages,
        (QMap<QString, QJsonArray>{
            {QStringLiteral("1001"), testsupport::fieldPairs({{"id", QString::number(books[0].ReadingId)},
                                                              {"page", "4"},
                                                              {"iduser", kUser},
                                                              {"idbuku", "1001"}})},
            {QStringLiteral("1002"), testsupport::fieldPairs({{"id", QString::number(books[1].ReadingId)},
                                                              {"page", "6"},
                                                              {"iduser", kUser},
                                                              {"idbuku", "1002"}})}}));
    EXPECT_EQ(service->requests(endpoints::kSaveLastPage).size(), 2);
    QMap<QString, int> uploaded;
    for (const QJsonValue& r : service->requests(endpoints::kInsertAnnotations)) {
        const QJsonObject body = uploadBodyOf(r);
        uploaded[body.value(QStringLiteral("id_buku")).toString()] = int(uploadedRectangles(body).size());
    }
    EXPECT_EQ(uploaded, (QMap<QString, int>{{QStringLiteral("1001"), 1}, {QStringLiteral("1002"), 0}}));
    EXPECT_TRUE(prompts.lines().isEmpty()) << prompts.lines().join(u'\n').toStdString();

    restart();
    prompts.answerNext(PromptAnswer::Ok); // back to the page read last
    read(QStringLiteral("1001"));
    view::PdfView* v = area->GetActivePdfView();
    EXPECT_EQ(v->pageIndex(), 4);
    EXPECT_EQ(prompts.lines(),
              QStringList{QStringLiteral("Confirm: Mulai dari halaman terakhir yang anda baca?")});
    v->setPageIndex(2);
    clickButton("btnView");
    ASSERT_EQ(v->GetPageRect(), page);
    EXPECT_TRUE(waitFor(
        [&] { return pixel(v, QPoint(highlight.center().x(), highlight.top())) == QColor(255, 0, 0); }));
    saveArtifact(form->grab().toImage(), QStringLiteral("highlight-after-quit-and-restart.png"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ReaderQuit,
                         ::testing::Values(QuitWay{"WindowClosed", false}, QuitWay{"SessionEndSignal", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Signing out closes the signed-out user's books before anyone else sits down, each with its
// normal close: the last page and the annotations go to the service under that user's id.
TEST_F(ReaderFeatures, SignOutClosesTheBooksAndSendsThemUnderTheSignedOutUser) {
    read(QStringLiteral("1001"));
    area->GetActivePdfView()->setPageIndex(3);
    annot::insertRectangleRow(reader->database(), kUser, QStringLiteral("1001"), 3, 0, {0, 0, 560, 793},
                              {40, 50, 200, 90});
    const QString readingId = QString::number(area->OpenBooks().at(0).ReadingId);

    form->portalBridge().Chromium1Jsdialog(QUrl(service->baseUrl() + u'/'), QStringLiteral("COMMAND|LOGOUT"));
    EXPECT_EQ(area->tabCount(), 0);
    EXPECT_TRUE(form->signedInUser().UserId.isEmpty());
    settle();

    const QJsonArray pages = service->requests(endpoints::kSaveLastPage);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(
        fieldsOf(pages[0]),
        testsupport::fieldPairs({{"id", readingId}, {"page", "3"}, {"iduser", kUser}, {"idbuku", "1001"}}));
    const QJsonArray uploads = service->requests(endpoints::kInsertAnnotations);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploadBodyOf(uploads[0]).value(QStringLiteral("iduser")).toString(), kUser);
    EXPECT_EQ(uploadedRectangles(uploadBodyOf(uploads[0])).size(), 1);
    EXPECT_TRUE(prompts.lines().isEmpty()) << prompts.lines().join(u'\n').toStdString();
}

// A highlight drawn while the book's annotations are still on their way survives their arrival
// and goes to the service with the next close.
TEST_F(ReaderFeatures, AHighlightDrawnWhileTheAnnotationsDownloadIsKept) {
    ASSERT_TRUE(service->setState(serviceSetOf1001(serviceRectangle(1, 10))));
    ASSERT_TRUE(service->script(endpoints::kGetAnnotations, {{"delayMs", 2000}}));
    form->bookRequests()->bacaBuku(QStringLiteral("1001"));
    ASSERT_TRUE(waitFor([&] { return area->OpenBookCount() == 1; }));
    drawHighlight(area->GetActivePdfView(), QPoint(60, 120), QPoint(300, 180));
    ASSERT_EQ(rows(kRectangleColumns).size(), 1);
    EXPECT_TRUE(service->requests(endpoints::kInsertAnnotations).isEmpty());
    settle();

    const QStringList kept = rows(kRectangleColumns);
    ASSERT_EQ(kept.size(), 2) << kept.join(u'\n').toStdString();
    EXPECT_TRUE(kept[0].startsWith(QStringLiteral("|1201|1001|0|0|"))) << kept[0].toStdString(); // drawn
    EXPECT_TRUE(kept[1].startsWith(QStringLiteral("|1201|1001|1|0|10|")))
        << kept[1].toStdString(); // service's
    clickButton("btnCloseBook");
    settle();
    const QJsonArray uploads = service->requests(endpoints::kInsertAnnotations);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploadedRectangles(uploadBodyOf(uploads[0])).size(), 2);
}

// A book closed and opened again at once: its annotation download waits for the close's upload,
// so the highlight drawn before the close stays, here and at the service.
TEST_F(ReaderFeatures, ReopeningWhileTheCloseStillSendsKeepsTheHighlight) {
    ASSERT_TRUE(service->setState(serviceSetOf1001(serviceRectangle(1, 10))));
    read(QStringLiteral("1001"));
    ASSERT_EQ(rows(kRectangleColumns).size(), 1);
    drawHighlight(area->GetActivePdfView(), QPoint(60, 120), QPoint(300, 180));
    ASSERT_EQ(rows(kRectangleColumns).size(), 2);
    // The close task's first step, the last page, is slow to be answered.
    ASSERT_TRUE(service->script(endpoints::kSaveLastPage, {{"delayMs", 2000}}));
    clickButton("btnCloseBook");
    form->bookRequests()->bacaBuku(QStringLiteral("1001"));
    ASSERT_TRUE(waitFor([&] { return area->OpenBookCount() == 1; }));
    settle();

    EXPECT_EQ(rows(kRectangleColumns).size(), 2) << rows(kRectangleColumns).join(u'\n').toStdString();
    const QJsonArray sets = service->state().value(QStringLiteral("annotations")).toArray();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].toObject().value(QStringLiteral("rectangle")).toArray().size(), 2);
}

// A large set (45,000 highlights, about 9 MB as the service answers it) comes back whole after the
// local rows were lost; a set over the answer's cap leaves the local rows as they are and says so.
TEST_F(ReaderFeatures, ALargeAnnotationSetComesBackAndATooLargeOneLeavesTheRows) {
    constexpr int kRows = 45000;
    {
        Transaction tx(reader->database());
        for (int i = 0; i < kRows; ++i)
            annot::insertRectangleRow(reader->database(), kUser, QStringLiteral("1001"), i % 28, 0,
                                      {0, 0, 560, 793}, {i % 500, 50, 200 + i % 300, 90});
        tx.commit();
    }
    // The service keeps a set in its own order.
    const auto sortedRows = [&] {
        QStringList out = rows(kRectangleColumns);
        out.sort();
        return out;
    };
    const QStringList drawn = sortedRows();
    read(QStringLiteral("1001"));
    clickButton("btnCloseBook");
    settle();
    ASSERT_EQ(service->requests(endpoints::kInsertAnnotations).size(), 1);
    reader->database().exec(QStringLiteral("DELETE FROM anotasi;"));

    read(QStringLiteral("1001"));
    EXPECT_EQ(sortedRows(), drawn);
    EXPECT_TRUE(prompts.lines().isEmpty()) << prompts.lines().join(u'\n').toStdString();

    clickButton("btnCloseBook");
    settle();
    QTemporaryDir dir;
    QFile tooLarge(dir.filePath(QStringLiteral("answer.json")));
    ASSERT_TRUE(tooLarge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(tooLarge.resize(annot::kMaxDownloadAnswerBytes + 1));
    tooLarge.close();
    ASSERT_TRUE(service->script(endpoints::kGetAnnotations, {{"bodyFile", tooLarge.fileName()}}));
    read(QStringLiteral("1001"));
    EXPECT_EQ(sortedRows(), drawn);
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral(": Error Getting Annotation")});
}

// A highlight drag in one tab ends when Ctrl+Tab brings another tab to the front: nothing is
// stored under the other book with this book's page and rectangle.
TEST_F(ReaderFeatures, AHighlightDragEndsWhenAnotherTabComesToTheFront) {
    read(QStringLiteral("1001"));
    read(QStringLiteral("1002"));
    clickButton("btnSquare"); // the second book in rectangle mode too
    clickTab(0);
    view::PdfView* v = area->GetActivePdfView();
    v->setPageIndex(2);
    clickButton("btnSquare");
    prompts.answerNext(PromptAnswer::Yes);
    const QPoint corner = v->GetPageRect().topLeft();
    drag(v, corner + QPoint(60, 120), corner + QPoint(300, 180), [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(area->activeIndex(), 1);
    });
    EXPECT_EQ(area->activeBook()->BookId, 1002);
    EXPECT_TRUE(rows(kRectangleColumns).isEmpty()) << rows(kRectangleColumns).join(u'\n').toStdString();
    EXPECT_TRUE(prompts.lines().isEmpty()) << prompts.lines().join(u'\n').toStdString();
}

} // namespace
