// The reader area of the real main window with real page views, real PDFs and the local service.
#include "books/reader_area.h"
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
#include "widgets/pictures.h"

#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <gtest/gtest.h>
#include <tuple>

#include <memory>

using testsupport::LocalService;
using testsupport::ScriptedPrompts;

using testsupport::child;

namespace {

// Exercises the reader area inside the real main window, with real PdfViews, PDFs made per suite
// and the local service. ReaderTabs starts a reader for user 55 in SetUp and opens books by
// passing a PendingBook and a file path to prosesJQVFile. Tests then drive the tabs, page box,
// zoom combo and picture buttons with Qt's test events. Opening a book asks the service for the
// last page read, and a confirm prompt may offer to jump there. Closing a tab posts the page to
// the service and writes a page_bookmark row. Helpers find widgets by object name, so those names
// are part of what is checked.
const QString kSave = QStringLiteral("/selvor_dev/apis/3_SIMPAN_HAL_TERAKHIR.php");
const QString kFetch = QStringLiteral("/selvor_dev/apis/4_AMBIL_HAL_TERAKHIR.php");
// Shown after "Confirm: " only when the service holds a last page; for page 0 or an unusable
// answer, no question appears.
const QString kQuestion = QStringLiteral("Mulai dari halaman terakhir yang anda baca?");
// The user the reader starts with; it is expected in every post and local row.
const QString kUser = QStringLiteral("55");

// A book of `pages` pages: each says its number, then 24 numbered lines.
QString makePdf(const QString& path, int pages) {
    QList<testsupport::PdfPage> out;
    for (int i = 1; i <= pages; ++i) {
        testsupport::PdfPage page;
        page.texts.append({QPointF(160, 66), QStringLiteral("Halaman %1").arg(i), 20});
        // Lines are 18 units apart from y 113, so the 24th sits at y 527.
        for (int line = 0; line < 24; ++line)
            page.texts.append({QPointF(40, 113 + line * 18),
                               QStringLiteral("Baris %1 dari halaman %2").arg(line + 1).arg(i), 11});
        out.append(page);
    }
    // The path writePdf returns is what the suite keeps as the book's file.
    return testsupport::writePdf(path, out);
}

// Builds the record prosesJQVFile takes. fileName follows the id, so 101 gives book101.pdf, but
// the file actually opened is the path passed alongside.
PendingBook pending(int id, const QString& title, int total, int readingId) {
    PendingBook b;
    b.title = title;
    b.publisher = QStringLiteral("Penerbit");
    b.author = QStringLiteral("Penulis");
    b.bibliography = QStringLiteral("Daftar pustaka");
    // Every test book has 4 here, and it comes back as RomanPageCount 4.
    b.romanPageCount = 4;
    b.pageTotal = total;
    b.fileName = QStringLiteral("book%1.pdf").arg(id);
    b.bookId = id;
    b.readingId = readingId;
    b.year = QStringLiteral("2019");
    return b;
}

using testsupport::fieldsOf;

class ReaderTabs : public testsupport::ReaderWindowSuite {
protected:
    // The four files are made once for the suite and shared by every test; the broken one holds
    // plain text.
    static void SetUpTestSuite() {
        ServiceSuite::SetUpTestSuite();
        files = new QTemporaryDir;
        bookA = makePdf(files->filePath(QStringLiteral("a.pdf")), 20);
        bookB = makePdf(files->filePath(QStringLiteral("b.pdf")), 6);
        bookC = makePdf(files->filePath(QStringLiteral("c.pdf")), 3);
        notAPdf = files->filePath(QStringLiteral("broken.pdf"));
        QFile f(notAPdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a PDF document");
    }
    static void TearDownTestSuite() {
        ServiceSuite::TearDownTestSuite();
        // Deleting the QTemporaryDir removes the folder and the PDFs in it.
        delete files;
        files = nullptr;
    }

    // Each test gets a fresh reader signed in as user 55.
    void SetUp() override { startReader(kUser); }

    // Defaults are a service total of 15 pages and reading id 9000, whatever the file really
    // holds.
    void open(int id, const QString& title, const QString& file, int total = 15, int readingId = 9000) {
        area->prosesJQVFile(pending(id, title, total, readingId), file);
    }
    // Opened in this order, Buku A, B and C get the captions BUKU - 1 to 3.
    void openThree() {
        open(101, QStringLiteral("Buku A"), bookA);
        open(102, QStringLiteral("Buku B"), bookB);
        open(103, QStringLiteral("Buku C"), bookC);
    }
    void clickTab(int index) {
        QTabBar* bar = child<QTabWidget>(area, QStringLiteral("PageControl1"))->tabBar();
        // Clicks the middle of the tab's rectangle, so the tab bar itself makes the switch.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void closeActive() {
        // Closes whichever tab is active; with no tab open it does nothing.
        QTest::mouseClick(child<ImageButton>(area, QStringLiteral("btnCloseBook")), Qt::LeftButton);
    }
    QStringList captions() const {
        QStringList out;
        for (int i = 0; i < child<QTabWidget>(area, QStringLiteral("PageControl1"))->count(); ++i)
            out << child<QTabWidget>(area, QStringLiteral("PageControl1"))->tabText(i);
        return out;
    }
    QStringList titles() const {
        QStringList out;
        // Titles of the books the area counts as open, in its own order.
        for (const OpenBook& b : area->OpenBooks())
            out << b.Title;
        return out;
    }
    // Looks under the tab widget for a view named FCTRL followed by the book id.
    view::PdfView* viewOf(const QString& bookId) const {
        return child<QTabWidget>(area, QStringLiteral("PageControl1"))
            ->findChild<view::PdfView*>(QStringLiteral("FCTRL") + bookId);
    }
    QJsonArray savePosts() const { return service->requests(kSave); }
    QStringList promptLines() const { return prompts.lines(); }

    static void enter(QWidget* w) {
        // Gives local, scene and global points; the global one maps (2,2) from the widget.
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        // sendEvent delivers at once, so the picture can be checked on the next line.
        QCoreApplication::sendEvent(w, &e);
    }
    static void leave(QWidget* w) {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }

    // Static, so SetUpTestSuite can fill it before any test object exists.
    static QTemporaryDir* files;
    static QString bookA, bookB, bookC, notAPdf;
};
QTemporaryDir* ReaderTabs::files = nullptr;
QString ReaderTabs::bookA, ReaderTabs::bookB, ReaderTabs::bookC, ReaderTabs::notAPdf;

// A new book moves the reader in front. It fills the title, page box and zoom combo, and turns the
// selection switch on.
TEST_F(ReaderTabs, NewBookShowsHundredPercentFirstPageAndAllowsSelection) {
    ASSERT_TRUE(form->portalInFront());
    open(101, QStringLiteral("Buku A"), bookA, 15);
    EXPECT_FALSE(form->portalInFront());
    EXPECT_TRUE(promptLines().isEmpty()) << promptLines().join(u'\n').toStdString();
    EXPECT_EQ(captions(), QStringList{QStringLiteral("BUKU - 1")});
    EXPECT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->currentWidget()->objectName(),
              QStringLiteral("Tab_101"));
    view::PdfView* v = area->GetActivePdfView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->objectName(), QStringLiteral("FCTRL101"));
    EXPECT_EQ(area->CurrentView(), v);
    EXPECT_EQ(v->pageCount(), 20);
    // Zoom mode at 100 percent, matching ZoomIndex 2 in the record below.
    EXPECT_EQ(v->scaleMode(), view::PdfView::smZoom);
    EXPECT_EQ(v->zoomPercentage(), 100);
    EXPECT_TRUE(v->allowUserTextSelection());
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(), QStringLiteral("Buku A"));
    // The page is shown over the service's total, 15, not the file's 20.
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("1/15"));
    EXPECT_EQ(child<QComboBox>(area, QStringLiteral("comboZoom"))->currentText(), QStringLiteral("100"));
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select1"));
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnView"))->picture(), QStringLiteral("view0"));
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSquare"))->picture(), QStringLiteral("square0"));
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnText"))->picture(), QStringLiteral("text0"));
    EXPECT_EQ(area->OpenBookCount(), 1);
    EXPECT_EQ(area->readingState().ReadingStatus, QStringLiteral("1"));
    area->readingState().ReadingStatus = QStringLiteral("0");
    // Makes the reader look idle: status 0 and 1801 seconds without activity.
    area->readingState().IdleSeconds = 1801;
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), v->viewport()->mapToGlobal(QPointF(50, 50)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // A plain mouse move on the viewport counts as activity, setting status back to 1 and idle
    // time to 0.
    QCoreApplication::sendEvent(v->viewport(), &move);
    EXPECT_EQ(area->readingState().ReadingStatus, QStringLiteral("1"));
    EXPECT_EQ(area->readingState().IdleSeconds, 0);

    const OpenBook b = area->OpenBooks().at(0); // a copy: the list is a temporary
    EXPECT_EQ(QStringList({b.Title, b.Publisher, b.Author, b.Bibliography, b.Year}),
              QStringList({"Buku A", "Penerbit", "Penulis", "Daftar pustaka", "2019"}));
    EXPECT_EQ(
        std::make_tuple(b.BookId, b.ReadingId, b.ZoomIndex, b.RomanPageCount, b.PageTotal, b.CurrentPage),
        std::make_tuple(qint64(101), qint64(9000), 2, 4, 15, 1));
    // The annotation switches start off; text selection is on once the book shows.
    EXPECT_EQ(std::make_tuple(b.ViewFlag, b.SquareFlag, b.TextFlag, b.SelectFlag),
              std::make_tuple(false, false, false, true));
}

struct CloseCase {
    const char* name;
    int closed;           // position of the tab that is active and closed
    QStringList captions; // the two remaining tabs' captions
    int active;           // position of the tab active afterwards
    const char* activeTitle;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseOfThree : public ReaderTabs, public ::testing::WithParamInterface<CloseCase> {};

// Closes the clicked tab among three and checks which one becomes active and how the remaining
// tabs are captioned.
TEST_P(CloseOfThree, ActivatesTheTabAfterTheNextOne) {
    const CloseCase& c = GetParam();
    openThree();
    ASSERT_EQ(captions(), (QStringList{"BUKU - 1", "BUKU - 2", "BUKU - 3"}));
    ASSERT_EQ(area->OpenBookCount(), 3);
    clickTab(c.closed);
    // The click alone makes the tab active, before any close.
    ASSERT_EQ(area->activeIndex(), c.closed);
    closeActive();

    // The title, active book and current view all point at one book afterwards, with no prompt.
    EXPECT_EQ(captions(), c.captions);
    EXPECT_EQ(area->activeIndex(), c.active);
    EXPECT_EQ(area->OpenBookCount(), 2);
    EXPECT_EQ(area->OpenBooks().size(), 2);
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(), QString::fromLatin1(c.activeTitle));
    EXPECT_EQ(area->activeBook()->Title, QString::fromLatin1(c.activeTitle));
    ASSERT_NE(area->CurrentView(), nullptr);
    EXPECT_EQ(area->CurrentView(), area->GetActivePdfView());
    // The view's name carries the active book's id, such as FCTRL103 for Buku C.
    EXPECT_EQ(area->CurrentView()->objectName(),
              QStringLiteral("FCTRL") + QString::number(area->activeBook()->BookId));
    EXPECT_TRUE(promptLines().isEmpty()) << promptLines().join(u'\n').toStdString();
}

// Closing the first tab activates position 1, Buku C, which is renamed BUKU - 2 while Buku B at
// position 0 keeps BUKU - 2. Closing the second activates Buku A at 0, and Buku C keeps BUKU - 3.
// Closing the third activates Buku B at 1.
INSTANTIATE_TEST_SUITE_P(Tabs, CloseOfThree,
                         ::testing::Values(CloseCase{"First", 0, {"BUKU - 2", "BUKU - 2"}, 1, "Buku C"},
                                           CloseCase{"Second", 1, {"BUKU - 1", "BUKU - 3"}, 0, "Buku A"},
                                           CloseCase{"Third", 2, {"BUKU - 1", "BUKU - 2"}, 1, "Buku B"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTabs, TheThirdTabIsRenumberedOnlyWhenSelected) {
    openThree();
    // Closing BUKU - 2 leaves Buku C captioned BUKU - 3 at position 1. Selecting it renames it to
    // its position plus one, BUKU - 2.
    clickTab(1);
    closeActive();
    ASSERT_EQ(captions(), (QStringList{"BUKU - 1", "BUKU - 3"}));
    clickTab(1);
    EXPECT_EQ(captions(), (QStringList{"BUKU - 1", "BUKU - 2"}));
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(), QStringLiteral("Buku C"));
}

TEST_F(ReaderTabs, ClosingTheOnlyTabKeepsTheReaderAreaAndItsTexts) {
    // Closing with no tab does nothing and sends nothing.
    closeActive();
    settle();
    EXPECT_EQ(area->OpenBookCount(), 0);
    EXPECT_TRUE(savePosts().isEmpty());

    open(101, QStringLiteral("Buku A"), bookA, 15);
    // setCurrentIndex does not emit activated, so the signal is raised by hand, as a user's pick
    // would raise it.
    child<QComboBox>(area, QStringLiteral("comboZoom"))->setCurrentIndex(1);
    Q_EMIT child<QComboBox>(area, QStringLiteral("comboZoom"))->activated(1);
    // Index 4 is page 5, which the box still shows after the close.
    area->GetActivePdfView()->setPageIndex(4);
    // Closing the last tab leaves no view. The reader stays in front, and its texts keep the
    // closed book's title, 5/15 and Fit Width.
    closeActive();
    EXPECT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->count(), 0);
    EXPECT_EQ(area->OpenBookCount(), 0);
    EXPECT_EQ(area->CurrentView(), nullptr);
    EXPECT_EQ(area->GetActivePdfView(), nullptr);
    EXPECT_FALSE(form->portalInFront());
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(), QStringLiteral("Buku A"));
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("5/15"));
    EXPECT_EQ(child<QComboBox>(area, QStringLiteral("comboZoom"))->currentText(),
              QStringLiteral("Fit Width"));
    // Nothing to act on now.
    QTest::mouseClick(child<QToolButton>(area, QStringLiteral("btnNextPage")), Qt::LeftButton);
    // With no book open, the selection switch keeps its select1 picture.
    QTest::mouseClick(child<ImageButton>(area, QStringLiteral("btnSelect")), Qt::LeftButton);
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select1"));
    settle();
    // The one post comes from closing Buku A; neither the earlier close with no tab nor the clicks
    // add one.
    EXPECT_EQ(savePosts().size(), 1);
}

TEST_F(ReaderTabs, FailedOpenKeepsAnUncountedTabThatClosesLikeAnyOther) {
    open(101, QStringLiteral("Buku A"), bookA);
    // A file that is not a PDF still gets a tab, Tab_104, with one error prompt, but it is not
    // counted as open.
    open(104, QStringLiteral("Rusak"), notAPdf);
    EXPECT_EQ(promptLines(), QStringList{QStringLiteral("Upss..Error: Terjadi Kesalahan Program")});
    open(102, QStringLiteral("Buku B"), bookB);
    // The dead tab sits at position 1 between the good books, so captions run 1 to 3 while the
    // count is 2.
    EXPECT_EQ(captions(), (QStringList{"BUKU - 1", "BUKU - 2", "BUKU - 3"}));
    EXPECT_EQ(area->OpenBookCount(), 2);
    EXPECT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->widget(1)->objectName(),
              QStringLiteral("Tab_104"));

    clickTab(1);
    // The dead tab shows its record's title and page 1 over 15.
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(), QStringLiteral("Rusak"));
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("1/15"));
    QTest::mouseClick(child<QToolButton>(area, QStringLiteral("btnNextPage")),
                      Qt::LeftButton); // a view without a book stays put
    closeActive();
    // The count is the tabs that show their book: closing the dead tab lowers nothing.
    EXPECT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->count(), 2);
    EXPECT_EQ(area->OpenBookCount(), 2);
    EXPECT_EQ(titles(), (QStringList{"Buku A", "Buku B"}));
    settle();
    // The broken tab never showed its book, so no page of it is stored anywhere.
    EXPECT_TRUE(savePosts().isEmpty());
    // page_bookmark has no row at all, so the broken book was never stored locally.
    Statement q = reader->database().prepare(QStringLiteral("SELECT COUNT(*) FROM page_bookmark"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.integer(0), 0);
}

TEST_F(ReaderTabs, ALongTitleIsShortenedAndNeverWidensTheWindow) {
    const int width = form->width();
    // 253 characters of a repeated phrase, much wider than the title label.
    const QString title = QStringLiteral("Judul yang sangat panjang ").repeated(10).left(253);
    open(101, title, bookA);
    // Lets pending layout run, so the widths below are final.
    QCoreApplication::processEvents();
    auto* label = child<QLabel>(area, QStringLiteral("labelJudul"));
    EXPECT_EQ(form->width(), width);
    EXPECT_TRUE(child<ImageButton>(area, QStringLiteral("btnFullScreen"))->isVisible());
    // The full-screen button stays inside the window's width.
    EXPECT_LE(child<ImageButton>(area, QStringLiteral("btnFullScreen"))->geometry().right(), form->width());
    // The label ends in an ellipsis, U+2026, and the full title goes to the tool tip.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), title);
}

TEST_F(ReaderTabs, OpeningAnOpenBookAgainAddsNoTab) {
    open(101, QStringLiteral("Buku A"), bookA);
    area->GetActivePdfView()->setPageIndex(6);
    // Opening the same id again is an error: no second tab, and the open view keeps page index 6.
    open(101, QStringLiteral("Buku A"), bookA);
    EXPECT_EQ(promptLines(), QStringList{QStringLiteral("Upss..Error: Terjadi Kesalahan Program")});
    ASSERT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->count(), 1);
    EXPECT_EQ(area->OpenBookCount(), 1);
    EXPECT_EQ(area->GetActivePdfView()->pageIndex(), 6);
}

// Ways to change the page: type then Return, Return on the untouched box, Enter on a box emptied
// by a click, and the next and previous buttons.
enum class Act { Type, EnterUnchanged, EnterEmpty, Next, Prev };

struct NavCase {
    const char* name;
    int start; // 0-based page shown before
    Act act;
    // Text typed for Act::Type; the other acts ignore it.
    const char* typed;
    int page;           // 0-based page shown after
    const char* box;    // page box after
    bool changed;       // whether the view reported a page change
    const char* prompt; // the one message shown, if any
};

void PrintTo(const NavCase& c, std::ostream* os) {
    *os << c.name;
}

class PageNavigation : public ReaderTabs, public ::testing::WithParamInterface<NavCase> {};

// The file has 20 pages and the service counts 15.
TEST_P(PageNavigation, MovesWithinTheBook) {
    const NavCase& c = GetParam();
    open(101, QStringLiteral("Buku A"), bookA, 15);
    view::PdfView* v = area->GetActivePdfView();
    ASSERT_NE(v, nullptr);
    v->setPageIndex(c.start);
    // Created after setPageIndex, so only the act's own change is counted.
    QSignalSpy changes(v, &view::PdfView::pageChanged);
    switch (c.act) {
    case Act::Type:
        QTest::mouseClick(child<QLineEdit>(area, QStringLiteral("edPage")), Qt::LeftButton);
        // A mouse click on the box empties it before typing.
        EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QString());
        QTest::keyClicks(child<QLineEdit>(area, QStringLiteral("edPage")), QString::fromLatin1(c.typed));
        QTest::keyClick(child<QLineEdit>(area, QStringLiteral("edPage")), Qt::Key_Return);
        break;
    case Act::EnterUnchanged:
        // Focus without a click keeps the box's 5/15 text, which Return then reads.
        child<QLineEdit>(area, QStringLiteral("edPage"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(child<QLineEdit>(area, QStringLiteral("edPage")), Qt::Key_Return);
        break;
    case Act::EnterEmpty:
        QTest::mouseClick(child<QLineEdit>(area, QStringLiteral("edPage")), Qt::LeftButton);
        // Key_Enter rather than Return, on the box the click just emptied.
        QTest::keyClick(child<QLineEdit>(area, QStringLiteral("edPage")), Qt::Key_Enter);
        break;
    case Act::Next:
        QTest::mouseClick(child<QToolButton>(area, QStringLiteral("btnNextPage")), Qt::LeftButton);
        break;
    case Act::Prev:
        QTest::mouseClick(child<QToolButton>(area, QStringLiteral("btnPrevPage")), Qt::LeftButton);
        break;
    }
    EXPECT_EQ(v->pageIndex(), c.page);
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QString::fromLatin1(c.box));
    EXPECT_EQ(changes.count(), c.changed ? 1 : 0);
    // CurrentPage is one-based: page + 1 after a change, start + 1 otherwise. Next from 13 gives
    // 15.
    EXPECT_EQ(area->activeBook()->CurrentPage, (c.changed ? c.page : c.start) + 1);
    EXPECT_EQ(promptLines(), c.prompt ? QStringList{QString::fromLatin1(c.prompt)} : QStringList{});
}

// On a file of 20 pages with a total of 15, typing 0 or -3 goes to index 0. Typing 99 stops at the
// file's last index, 19, shown as 20/15, and " 7 " is trimmed to index 6. Typing the shown page 5
// changes nothing and leaves "5" in the box. Letters, a number past the int range, and the 5/15
// text each raise the number prompt. Next stops at index 14, page 15, but from index 16, past the
// total, it moves to 17 and stops only at 19.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageNavigation,
    ::testing::Values(
        NavCase{"TypedZeroGoesToTheFirstPage", 4, Act::Type, "0", 0, "1/15", true, nullptr},
        NavCase{"TypedNegativeGoesToTheFirstPage", 4, Act::Type, "-3", 0, "1/15", true, nullptr},
        NavCase{"TypedBeyondTheFileGoesToItsLastPage", 4, Act::Type, "99", 19, "20/15", true, nullptr},
        NavCase{"TypedWithBlanks", 0, Act::Type, " 7 ", 6, "7/15", true, nullptr},
        NavCase{"TypedShownPageChangesNothing", 4, Act::Type, "5", 4, "5", false, nullptr},
        NavCase{"TypedLettersAskForANumber", 4, Act::Type, "lima", 4, "lima", false,
                "Perhatian: Harus Diisi Angka"},
        NavCase{"TypedOverflowAsksForANumber", 4, Act::Type, "99999999999", 4, "99999999999", false,
                "Perhatian: Harus Diisi Angka"},
        NavCase{"EnterOnThePageAndTotalText", 4, Act::EnterUnchanged, "", 4, "5/15", false,
                "Perhatian: Harus Diisi Angka"},
        NavCase{"EnterOnAnEmptyBoxDoesNothing", 4, Act::EnterEmpty, "", 4, "", false, nullptr},
        NavCase{"NextBelowTheTotalMoves", 13, Act::Next, "", 14, "15/15", true, nullptr},
        NavCase{"NextOnThePageTotalStops", 14, Act::Next, "", 14, "15/15", false, nullptr},
        NavCase{"NextBeyondTheTotalMovesOn", 16, Act::Next, "", 17, "18/15", true, nullptr},
        NavCase{"NextOnTheFilesLastPageStays", 19, Act::Next, "", 19, "20/15", false, nullptr},
        NavCase{"PrevMovesBack", 4, Act::Prev, "", 3, "4/15", true, nullptr},
        NavCase{"PrevOnTheFirstPageStays", 0, Act::Prev, "", 0, "1/15", false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTabs, EachTabKeepsItsZoomSelectionAndPage) {
    open(101, QStringLiteral("Buku A"), bookA, 15);
    open(102, QStringLiteral("Buku B"), bookB, 6);
    view::PdfView* a = viewOf(QStringLiteral("101"));
    view::PdfView* b = viewOf(QStringLiteral("102"));

    clickTab(0);
    child<QComboBox>(area, QStringLiteral("comboZoom"))->setCurrentIndex(1);
    Q_EMIT child<QComboBox>(area, QStringLiteral("comboZoom"))->activated(1);
    // Combo index 1 gives fit-width mode, kept as the book's ZoomIndex 1.
    EXPECT_EQ(a->scaleMode(), view::PdfView::smFitWidth);
    EXPECT_EQ(area->OpenBooks().at(0).ZoomIndex, 1);
    // Clicking the switch turns text selection off in this tab only.
    QTest::mouseClick(child<ImageButton>(area, QStringLiteral("btnSelect")), Qt::LeftButton);
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select0"));
    EXPECT_FALSE(a->allowUserTextSelection());

    clickTab(1);
    // Combo index 3 gives 200 percent for book B.
    child<QComboBox>(area, QStringLiteral("comboZoom"))->setCurrentIndex(3);
    Q_EMIT child<QComboBox>(area, QStringLiteral("comboZoom"))->activated(3);
    EXPECT_EQ(b->zoomPercentage(), 200);
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(), QStringLiteral("Buku B"));
    // Book B's own switch is still on, so its picture is select1.
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select1"));
    EXPECT_TRUE(b->allowUserTextSelection());
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("1/6"));

    // A view of an inactive tab changes page: the box keeps showing the active view.
    a->setPageIndex(5);
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("1/6"));
    // Neither book's CurrentPage moves, because A's page changed while it was not the active tab.
    EXPECT_EQ(area->OpenBooks().at(0).CurrentPage, 1);
    EXPECT_EQ(area->OpenBooks().at(1).CurrentPage, 1);

    // Switching tabs counts as activity and sets the status back to 1.
    area->readingState().ReadingStatus = QStringLiteral("0");
    clickTab(0);
    EXPECT_EQ(area->readingState().ReadingStatus, QStringLiteral("1"));
    // Back on A, its own combo text, scale mode and switch return, while B keeps 200 percent.
    EXPECT_EQ(child<QComboBox>(area, QStringLiteral("comboZoom"))->currentText(),
              QStringLiteral("Fit Width"));
    EXPECT_EQ(a->scaleMode(), view::PdfView::smFitWidth);
    EXPECT_EQ(b->scaleMode(), view::PdfView::smZoom);
    EXPECT_EQ(b->zoomPercentage(), 200);
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select0"));
    EXPECT_FALSE(a->allowUserTextSelection());
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("1/15"));
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(), QStringLiteral("Buku A"));
    clickTab(1);
    EXPECT_EQ(child<QComboBox>(area, QStringLiteral("comboZoom"))->currentText(), QStringLiteral("200"));
}

TEST_F(ReaderTabs, HoverPictures) {
    // The pictures come from resources compiled into a static library.
    for (const QString& name : pictures::names())
        EXPECT_FALSE(pictures::get(name).isNull()) << name.toStdString();
    // No tab: the selection switch's hover changes nothing; the bar buttons always swap.
    enter(child<ImageButton>(area, QStringLiteral("btnSelect")));
    // With no book, hover leaves the switch at select0.
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select0"));
    // Each bar button shows its base name plus 1 while hovered and plus 0 otherwise, such as
    // close1 then close0.
    const std::pair<ImageButton*, QString> bars[] = {
        {child<ImageButton>(area, QStringLiteral("btnBack")), QStringLiteral("prev")},
        {child<ImageButton>(area, QStringLiteral("btnFullScreen")), QStringLiteral("fullscreen")},
        {child<ImageButton>(area, QStringLiteral("btnCloseBook")), QStringLiteral("close")},
        {child<ImageButton>(area, QStringLiteral("btnSearch")), QStringLiteral("search")}};
    for (const auto& [button, base] : bars) {
        enter(button);
        EXPECT_EQ(button->picture(), base + QLatin1Char('1'));
        leave(button);
        EXPECT_EQ(button->picture(), base + QLatin1Char('0'));
    }

    open(101, QStringLiteral("Buku A"), bookA);
    enter(child<ImageButton>(area, QStringLiteral("btnSelect"))); // switched on: stays
    leave(child<ImageButton>(area, QStringLiteral("btnSelect")));
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select1"));
    // A click turns the switch off. After that, hover shows select1 and leaving restores select0.
    QTest::mouseClick(child<ImageButton>(area, QStringLiteral("btnSelect")), Qt::LeftButton);
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select0"));
    enter(child<ImageButton>(area, QStringLiteral("btnSelect")));
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select1"));
    leave(child<ImageButton>(area, QStringLiteral("btnSelect")));
    EXPECT_EQ(child<ImageButton>(area, QStringLiteral("btnSelect"))->picture(), QStringLiteral("select0"));
}

TEST_F(ReaderTabs, LastPageTheServiceKeepsIsOfferedOneBased) {
    // The service keeps page 12 for user 55 and book 101, as a 0-based index.
    ASSERT_TRUE(service->setState(
        QJsonObject{{QStringLiteral("lastPages"),
                     QJsonArray{QJsonObject{{"iduser", kUser}, {"idbuku", "101"}, {"page", 12}}}}}));
    // The next prompt answers Ok, accepting the jump.
    prompts.answerNext(PromptAnswer::Ok);
    open(101, QStringLiteral("Buku A"), bookA, 15);
    settle();
    EXPECT_EQ(promptLines(), QStringList{QStringLiteral("Confirm: ") + kQuestion});
    // Index 12 shows as 13/15 and is stored as CurrentPage 13.
    EXPECT_EQ(area->GetActivePdfView()->pageIndex(), 12);
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("13/15"));
    EXPECT_EQ(area->activeBook()->CurrentPage, 13);
    const QJsonArray asked = service->requests(kFetch);
    ASSERT_EQ(asked.size(), 1);
    // The fetch sends only iduser and idbuku.
    EXPECT_EQ(fieldsOf(asked.at(0)),
              testsupport::fieldPairs({{"iduser", kUser}, {"idbuku", QStringLiteral("101")}}));
}

TEST_F(ReaderTabs, CancelLeavesThePageTheUserReached) {
    ASSERT_TRUE(service->setState(
        QJsonObject{{QStringLiteral("lastPages"),
                     QJsonArray{QJsonObject{{"iduser", kUser}, {"idbuku", "101"}, {"page", 12}}}}}));
    prompts.answerNext(PromptAnswer::Cancel);
    open(101, QStringLiteral("Buku A"), bookA, 15);
    // The user's own move to index 3 is made before the answer is handled, and Cancel keeps it.
    area->GetActivePdfView()->setPageIndex(3);
    settle();
    EXPECT_EQ(promptLines(), QStringList{QStringLiteral("Confirm: ") + kQuestion});
    EXPECT_EQ(area->GetActivePdfView()->pageIndex(), 3);
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("4/15"));
}

TEST_F(ReaderTabs, NoQuestionForTheFirstPageOrAnUnusableAnswer) {
    // The fetch answers with HTML, which is not JSON.
    service->script(kFetch, QJsonObject{{"body", "<html>oops</html>"}});
    open(101, QStringLiteral("Buku A"), bookA, 15); // not JSON
    open(102, QStringLiteral("Buku B"), bookB, 6);  // page 0
    settle();
    EXPECT_TRUE(promptLines().isEmpty()) << promptLines().join(u'\n').toStdString();
    // Both books still asked the service, and neither answer raised the question.
    EXPECT_EQ(service->requests(kFetch).size(), 2);
}

TEST_F(ReaderTabs, AnswerForAClosedTabIsDropped) {
    ASSERT_TRUE(service->setState(
        QJsonObject{{QStringLiteral("lastPages"),
                     QJsonArray{QJsonObject{{"iduser", kUser}, {"idbuku", "101"}, {"page", 12}}}}}));
    // Every prompt would be answered Ok, so a missing question means the answer was dropped, not
    // refused.
    prompts.setDefaultAnswer(PromptAnswer::Ok);
    // The answers are handed back only once the event loop runs, so both tabs close first;
    // another book then takes the closed tab's position.
    open(101, QStringLiteral("Buku A"), bookA, 15);
    closeActive();
    open(102, QStringLiteral("Buku B"), bookB, 6);
    settle();
    EXPECT_TRUE(promptLines().isEmpty()) << promptLines().join(u'\n').toStdString();
    EXPECT_EQ(area->GetActivePdfView()->pageIndex(), 0);
    // Both fetches went out, yet book 102 stays at index 0 and no question shows.
    EXPECT_EQ(service->requests(kFetch).size(), 2);
}

TEST_F(ReaderTabs, CloseStoresTheLastPageLocallyAndAtTheService) {
    open(101, QStringLiteral("Buku A"), bookA, 15, 9001);
    area->GetActivePdfView()->setPageIndex(7);
    closeActive();
    settle();
    QJsonArray posts = savePosts();
    ASSERT_EQ(posts.size(), 1);
    // Fields in order: id, page, iduser, idbuku. id is the reading id passed to open, and page is
    // the 0-based index 7.
    EXPECT_EQ(fieldsOf(posts.at(0)), testsupport::fieldPairs({{"id", QStringLiteral("9001")},
                                                              {"page", QStringLiteral("7")},
                                                              {"iduser", kUser},
                                                              {"idbuku", QStringLiteral("101")}}));

    // Reopened, the book offers the page kept at the service; closed again, one local row.
    prompts.answerNext(PromptAnswer::Ok);
    // A new reading id, 9002, for the second reading.
    open(101, QStringLiteral("Buku A"), bookA, 15, 9002);
    settle();
    // The kept 7 is offered, accepted and shown as 8/15.
    EXPECT_EQ(area->GetActivePdfView()->pageIndex(), 7);
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("8/15"));
    area->GetActivePdfView()->setPageIndex(2);
    reader->setSignedInUser(SignedInUser{}); // signed out while the book stayed open
    closeActive();
    settle();
    posts = savePosts();
    ASSERT_EQ(posts.size(), 2);
    // Signed out, the post carries an empty iduser.
    EXPECT_EQ(fieldsOf(posts.at(1)), testsupport::fieldPairs({{"id", QStringLiteral("9002")},
                                                              {"page", QStringLiteral("2")},
                                                              {"iduser", QString()},
                                                              {"idbuku", QStringLiteral("101")}}));
    Statement q = reader->database().prepare(
        QStringLiteral("SELECT id_user, id_buku, page_index FROM page_bookmark ORDER BY id_bookmark"));
    QStringList rows;
    while (q.step())
        rows << q.text(0) + u'|' + q.text(1) + u'|' + q.text(2);
    // One local row per close: "55|101|7", then "|101|2" with the empty user.
    EXPECT_EQ(rows, (QStringList{"55|101|7", "|101|2"}));
}

TEST_F(ReaderTabs, BookmarkFailureIsShownAndTheCloseGoesOn) {
    open(101, QStringLiteral("Buku A"), bookA, 15, 9001);
    area->GetActivePdfView()->setPageIndex(3);
    // With the table gone, the local save fails.
    reader->database().exec(QStringLiteral("DROP TABLE page_bookmark;"));
    closeActive();
    settle();
    // The failure shows this single prompt. The tab still closes, and the page is still posted.
    EXPECT_EQ(promptLines(), QStringList{QStringLiteral("Error: Gagal Menyimpan Halaman Terakhir")});
    EXPECT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->count(), 0);
    EXPECT_EQ(savePosts().size(), 1);
}

// The whole road: a book opened, paged, zoomed, full screen and back, closed and remembered.
TEST_F(ReaderTabs, OpenPageZoomFullScreenAndClose) {
    form->showNormal();
    // A framed, normal window at a known place, whose geometry must come back after full screen.
    form->setGeometry(120, 90, 1100, 760);
    QCoreApplication::processEvents();
    const QRect framed = form->geometry();

    open(101, QStringLiteral("Buku A"), bookA, 15, 9001);
    view::PdfView* v = area->GetActivePdfView();
    QTest::mouseClick(child<QToolButton>(area, QStringLiteral("btnNextPage")), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(area, QStringLiteral("btnNextPage")), Qt::LeftButton);
    // Two clicks on Next from index 0 reach index 2, shown as 3/15.
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("3/15"));
    QCoreApplication::processEvents();
    // Pictures are saved only when MV_ARTIFACTS_DIR is set.
    const QString artifacts = qEnvironmentVariable("MV_ARTIFACTS_DIR");
    if (!artifacts.isEmpty()) {
        QDir().mkpath(artifacts);
        EXPECT_TRUE(form->grab().save(artifacts + QStringLiteral("/reader_book_100.png")));
    }

    child<QComboBox>(area, QStringLiteral("comboZoom"))->setCurrentIndex(1);
    Q_EMIT child<QComboBox>(area, QStringLiteral("comboZoom"))->activated(1);
    EXPECT_EQ(v->scaleMode(), view::PdfView::smFitWidth);
    // The page's width fills the view (less the scroll bar).
    EXPECT_GE(v->GetPageRect().width(), v->viewport()->width() - 2);
    QCoreApplication::processEvents();
    if (!artifacts.isEmpty()) {
        EXPECT_TRUE(form->grab().save(artifacts + QStringLiteral("/reader_book_fit_width.png")));
    }

    QTest::mouseClick(child<ImageButton>(area, QStringLiteral("btnFullScreen")), Qt::LeftButton);
    EXPECT_TRUE(form->fullScreenOn());
    // Full screen removes the frame and covers the screen's whole geometry.
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->geometry(), form->screen()->geometry());
    QTest::mouseClick(child<ImageButton>(area, QStringLiteral("btnFullScreen")), Qt::LeftButton);
    EXPECT_FALSE(form->fullScreenOn());
    EXPECT_FALSE(form->windowFlags() & Qt::FramelessWindowHint);
    // A second click brings back the frame and the exact framed geometry.
    EXPECT_EQ(form->geometry(), framed);

    closeActive();
    settle();
    ASSERT_EQ(savePosts().size(), 1);
    // The second posted field is page, index 2.
    EXPECT_EQ(fieldsOf(savePosts().at(0)).at(1), QJsonArray({"page", "2"}));
    const QJsonArray kept{QJsonObject{{"iduser", kUser}, {"idbuku", "101"}, {"page", 2}}};
    // The service now keeps a single entry: page 2, as a number, for user 55 and book 101.
    EXPECT_EQ(service->state().value(QStringLiteral("lastPages")).toArray(), kept);
    Statement q = reader->database().prepare(
        QStringLiteral("SELECT page_index FROM page_bookmark WHERE id_user = '55' AND id_buku = '101'"));
    ASSERT_TRUE(q.step());
    // The local row holds the same index.
    EXPECT_EQ(q.integer(0), 2);
    EXPECT_TRUE(promptLines().isEmpty()) << promptLines().join(u'\n').toStdString();
}

} // namespace
