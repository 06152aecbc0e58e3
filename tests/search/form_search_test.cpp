/*
 * Tests FormSearch, the word-search window. searchFromMain looks up a text in the indexed pages of
 * one book and fills a grid whose row 0 is the header and whose last row is left empty. It also
 * marks the text in a PdfView, and double-clicking a hit row turns the view to that page. Each
 * test builds a nineteen-page book from kPages and indexes it with the real build as book 55 into
 * a fresh database. The book is shown in a real page view, and the search window is opened on the
 * same database. ScriptedPrompts records every message the window would show.
 */
#include "platform/text_form.h"
#include "search/book_pdf.h"
#include "search/form_search.h"
#include "search/index_build.h"
#include "support/gui_helpers.h"
#include "support/scripted_prompts.h"
#include "view/pdf_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using searchtest::PageDb;
using testsupport::ScriptedPrompts;

namespace {

// One text per page: page N, counted from 1, is kPages[N - 1]. Several pages hold underscore,
// percent, backslash, ligature or accented characters for the matching cases.
const QStringList kPages{
    QStringLiteral("Halaman pertama"),
    QStringLiteral("Daftar isi"),
    QStringLiteral("Ini Buku saya"),
    QStringLiteral("Bab satu"),
    QStringLiteral("buku buku buku"),
    QStringLiteral("Bab dua"),
    QStringLiteral("bukunya di sini"),
    QStringLiteral("Bab tiga"),
    QStringLiteral("abc def"),
    QStringLiteral("Bab empat"),
    QStringLiteral("Bab lima"),
    QStringLiteral("halaman dua belas"),
    QStringLiteral("perintah tk_select"),
    QStringLiteral("perintah tkxselect"),
    QStringLiteral("naik 100% tahun ini"),
    QStringLiteral("naik 1000 kali"),
    QStringLiteral("map C:\\dir\\data"),
    QStringLiteral(u"zat kloro\uFB01l daun"),
    QStringLiteral(u"kopi caf\u00E9 pagi"),
};

// Saves a screenshot only when MV_ARTIFACTS_DIR is set and not empty; otherwise it does nothing.
void saveArtifact(QWidget* w, const QString& name) {
    if (const QString dir = qEnvironmentVariable("MV_ARTIFACTS_DIR"); !dir.isEmpty())
        w->grab().save(dir + u'/' + name);
}

// A twelve-page book indexed by the real build, open in a real page view, and the search window
// on the same database.
class FormSearchTest : public ::testing::Test {
protected:
    PageDb t;
    ScriptedPrompts prompts;
    QWidget host;
    // Owned by host through the parent, so it is deleted with host. A test may delete it earlier
    // to stand for a closed tab.
    view::PdfView* view = new view::PdfView(&host);
    std::unique_ptr<FormSearch> form;

    FormSearchTest() {
        const QString book = searchtest::writeBook(t.dir.filePath(QStringLiteral("book.pdf")), kPages);
        // The build must report Complete; its error text is printed if it does not.
        const auto built = pageindex::buildIndex(t.file, QStringLiteral("55"), book, {}, {});
        EXPECT_EQ(built.status, pageindex::BuildResult::Status::Complete) << built.error.toStdString();
        (new QVBoxLayout(&host))->addWidget(view);
        host.resize(700, 900);
        EXPECT_TRUE(view->loadFromFile(book));
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Created after the index is built, so the window searches a filled table.
        form = std::make_unique<FormSearch>(prompts, t.db);
    }

    // The page numbers the grid lists, and whether one empty row closes the list.
    QStringList listed() const {
        QStringList pages;
        for (int row = 1; row < form->gridRowCount() - 1; ++row)
            pages << form->Cells(0, row);
        return pages;
    }
    // True only if a row below the header exists and both of its cells are empty.
    bool endsWithEmptyRow() const {
        const int last = form->gridRowCount() - 1;
        return last >= 1 && form->Cells(0, last).isEmpty() && form->Cells(1, last).isEmpty();
    }
    // Returns the grid row listing that page, or -1 when the page is not listed.
    int rowOfPage(int page) const {
        for (int row = 1; row < form->gridRowCount(); ++row)
            if (form->Cells(0, row) == QString::number(page))
                return row;
        return -1;
    }
    // A double-click on the middle of a grid row (row 0: the header) as the window system
    // delivers it: press, release, double-click, release.
    void doubleClickRow(int row) {
        QWidget* target = testsupport::child<QTableView>(form.get(), QStringLiteral("sGrid"))->viewport();
        QPoint at;
        if (row == 0) {
            target = testsupport::child<QTableView>(form.get(), QStringLiteral("sGrid"))
                         ->horizontalHeader()
                         ->viewport();
            at = QPoint(30, 10);
        } else {
            // Grid row n is model row n - 1 because the model holds no header row. Row 0 is
            // instead clicked on the header's viewport.
            const QRect r =
                testsupport::child<QTableView>(form.get(), QStringLiteral("sGrid"))
                    ->visualRect(testsupport::child<QTableView>(form.get(), QStringLiteral("sGrid"))
                                     ->model()
                                     ->index(row - 1, 1));
            ASSERT_TRUE(r.isValid()) << row;
            at = r.center();
        }
        // The click gives the press and release, then mouseDClick and a last release complete the
        // order described above.
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    }
    QString prompted() const { return prompts.lines().join(u'\n'); }
};

TEST_F(FormSearchTest, TheWindowIsLaidOutAsTheLayoutSays) {
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("buku"), view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // Frameless, so moving the window depends on dragging the title strip and closing it on the
    // close button.
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->size(), QSize(560, 397));
    EXPECT_EQ(form->frameGeometry().center(), form->screen()->geometry().center());
    EXPECT_EQ(testsupport::child<QWidget>(form.get(), QStringLiteral("Panel1"))->geometry(),
              QRect(0, 0, 560, 40));
    EXPECT_EQ(
        testsupport::child<QWidget>(form.get(), QStringLiteral("Panel1"))->palette().color(QPalette::Window),
        QColor(3, 45, 61));
    EXPECT_EQ(testsupport::child<QLabel>(form.get(), QStringLiteral("Label1"))->text(),
              QStringLiteral("Hasil Pencarian Kata"));
    EXPECT_EQ(testsupport::child<QLabel>(form.get(), QStringLiteral("Label1"))->pos(), QPoint(16, 10));
    EXPECT_EQ(testsupport::child<QLabel>(form.get(), QStringLiteral("Label1"))
                  ->palette()
                  .color(QPalette::WindowText),
              QColor(Qt::white));
    EXPECT_EQ(testsupport::child<QLabel>(form.get(), QStringLiteral("Label1"))->font().pixelSize(), 14);
    EXPECT_EQ(testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching"))->geometry(),
              QRect(160, 8, 297, 25));
    EXPECT_EQ(testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching"))->font().pixelSize(),
              13);
    EXPECT_EQ(testsupport::child<QToolButton>(form.get(), QStringLiteral("btnClose"))->geometry(),
              QRect(523, 4, 32, 32));
    EXPECT_EQ(testsupport::child<QToolButton>(form.get(), QStringLiteral("btnClose"))->cursor().shape(),
              Qt::PointingHandCursor);
    QTableView* g = testsupport::child<QTableView>(form.get(), QStringLiteral("sGrid"));
    EXPECT_EQ(g->geometry(), QRect(8, 46, 544, 343));
    EXPECT_EQ(g->model()->columnCount(), 2);
    EXPECT_EQ(form->Cells(0, 0), QStringLiteral("Hal."));
    EXPECT_EQ(form->Cells(1, 0), QStringLiteral("Text"));
    EXPECT_EQ(g->columnWidth(0), 67);
    EXPECT_EQ(g->columnWidth(1), 474);
    EXPECT_EQ(g->horizontalHeader()->height(), 22);
    EXPECT_TRUE(g->horizontalHeader()->font().bold());
    EXPECT_EQ(g->horizontalHeader()->font().pixelSize(), 13);
    EXPECT_EQ(g->font().pixelSize(), 12);
    EXPECT_FALSE(g->verticalHeader()->isVisible());
    EXPECT_TRUE(g->showGrid());
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    saveArtifact(form.get(), QStringLiteral("form_search.png"));

    // Dragging the strip moves the window; the close picture hides it.
    const QPoint before = form->pos();
    QTest::mousePress(testsupport::child<QWidget>(form.get(), QStringLiteral("Panel1")), Qt::LeftButton, {},
                      QPoint(300, 20));
    QTest::mouseMove(testsupport::child<QWidget>(form.get(), QStringLiteral("Panel1")), QPoint(340, 50));
    QTest::mouseRelease(testsupport::child<QWidget>(form.get(), QStringLiteral("Panel1")), Qt::LeftButton, {},
                        QPoint(340, 50));
    // A drag of (40, 30) moves the window by the same amount. qWaitFor allows the move to land
    // after the events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->pos() == before + QPoint(40, 30); })) << form->pos().x();
    QTest::mouseClick(testsupport::child<QToolButton>(form.get(), QStringLiteral("btnClose")),
                      Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}

struct SearchCase {
    const char* name;
    QString text;
    const char* pages;       // the listed pages, "," between them; empty for no hit
    const char* highlighted; // the listed pages the view shows highlighted (whole words only)
};

class SearchCases : public FormSearchTest, public ::testing::WithParamInterface<SearchCase> {};

// A search lists exactly the pages that show the text, and the view highlights it there.
TEST_P(SearchCases, ListThePagesWhoseStoredTextMatches) {
    const QString text = GetParam().text;
    const QString pages = QString::fromUtf8(GetParam().pages);
    form->searchFromMain(QStringLiteral("55"), text, view);

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching"))->text(), text);
    EXPECT_EQ(listed().join(u','), pages);
    EXPECT_TRUE(endsWithEmptyRow());
    // With no hit there is one prompt and no highlight, and the grid still ends with its empty
    // row.
    if (pages.isEmpty()) {
        EXPECT_EQ(prompted(), QStringLiteral("Hasil Pencarian: Tidak Ditemukan"));
        EXPECT_EQ(view->highlightedText(), QString());
        return;
    }
    EXPECT_EQ(prompted(), QString());
    for (int row = 1; row < form->gridRowCount() - 1; ++row)
        EXPECT_EQ(form->Cells(1, row), searchForm(kPages[form->Cells(0, row).toInt() - 1]));
    EXPECT_EQ(view->highlightedText(), text);
    // Highlight boxes appear only on pages where the text stands as a whole word, so this list can
    // be shorter than the listed one.
    QStringList highlighted;
    for (const QString& page : listed()) {
        view->setPageIndex(page.toInt() - 1);
        if (!view->highlightBoxes().isEmpty())
            highlighted << page;
    }
    EXPECT_EQ(highlighted.join(u','), QString::fromUtf8(GetParam().highlighted));
}

// Matching finds substrings in any letter case, so buku also lists page 7's bukunya. Underscore,
// percent and backslash match only themselves, and a NUL character is removed, so alone it finds
// nothing. Page 18's ligature and page 19's accent are found from plain or decomposed typing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchCases,
    ::testing::Values(SearchCase{"InsideWordsToo", "buku", "3,5,7", "3,5"},
                      SearchCase{"LetterCaseIgnored", "BUKU", "3,5,7", "3,5"},
                      SearchCase{"APageWithTheWordThriceListedOnce", "buku buku", "5", "5"},
                      SearchCase{"UnderscoreIsNoWildcard", "a_c", "", ""},
                      SearchCase{"UnderscoreItself", "tk_select", "13", "13"},
                      SearchCase{"PercentIsNoWildcard", "Ha%belas", "", ""},
                      SearchCase{"PercentItself", "100%", "15", "15"},
                      SearchCase{"EscapeCharacterItself", "C:\\dir", "17", "17"},
                      SearchCase{"NulAloneFindsNothing", QString(QChar(0)), "", ""},
                      SearchCase{"NulInsideIsDropped", u"bu"_s + QChar(0) + u"ku"_s, "3,5,7", "3,5"},
                      SearchCase{"WordWithALigatureOnThePage", "klorofil", "18", "18"},
                      SearchCase{"CombiningMarkTyped", u"cafe\u0301"_s, "19", "19"},
                      SearchCase{"NoHit", "kamus", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The index stores pages in the order they were read, not the book's.
TEST_F(FormSearchTest, HitsComeInPageOrderAndOnlyFromTheSearchedBook) {
    // Book 57's pages are inserted out of order. The list comes back sorted by page and holds none
    // of book 55's pages, though those also contain "Bab".
    t.addPage(57, 4, QStringLiteral("Bab empat"));
    t.addPage(57, 2, QStringLiteral("Bab dua"));
    t.addPage(57, 3, QStringLiteral("Tanpa"));
    t.addPage(57, 1, QStringLiteral("Bab satu"));
    form->searchFromMain(QStringLiteral("57"), QStringLiteral("bab"), view);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
}

TEST_F(FormSearchTest, TheViewMarksWholeWordsOnlyOnThePageADoubleClickShows) {
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("buku"), view);
    ASSERT_EQ(listed().join(u','), QStringLiteral("3,5,7"));

    // Page 5 holds buku three times, page 7 only inside bukunya, and page 3 as Buku. The view's
    // page index counts from 0, so page 5 is index 4.
    doubleClickRow(rowOfPage(5));
    EXPECT_EQ(view->pageIndex(), 4);
    EXPECT_EQ(view->highlightBoxes().size(), 3);
    doubleClickRow(rowOfPage(7));
    EXPECT_EQ(view->pageIndex(), 6);
    EXPECT_TRUE(view->highlightBoxes().isEmpty()) << "bukunya is no whole word";
    doubleClickRow(rowOfPage(3));
    EXPECT_EQ(view->pageIndex(), 2);
    EXPECT_EQ(view->highlightBoxes().size(), 1) << "Buku in another case";
    saveArtifact(&host, QStringLiteral("form_search_view_page3.png"));
}

struct ClickCase {
    const char* name;
    int row; // -1: the empty last row
    int pageShown;
};

class DoubleClicks : public FormSearchTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(DoubleClicks, ShowTheListedPageOnly) {
    // The view starts at index 1. Only row 1, listing page 12, moves it, to index 11; the header
    // and the empty last row leave it where it is.
    view->setPageIndex(1);
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("dua belas"), view);
    ASSERT_EQ(listed(), QStringList{QStringLiteral("12")});
    // -1 picks the empty last row, whose number depends on how many hits are listed.
    const int row = GetParam().row < 0 ? form->gridRowCount() - 1 : GetParam().row;
    doubleClickRow(row);
    EXPECT_EQ(view->pageIndex(), GetParam().pageShown);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleClicks,
                         ::testing::Values(ClickCase{"HeaderRow", 0, 1}, ClickCase{"EmptyLastRow", -1, 1},
                                           ClickCase{"RowOfPage12", 1, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormSearchTest, EnterSearchesTheLastSearchedBookAgainAlsoAfterItsTabClosed) {
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("buku"), view);
    testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching"))->setText(QStringLiteral("bab"));
    // Return and Enter both search book 55 again, the book last searched.
    QTest::keyClick(testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching")), Qt::Key_Return);
    EXPECT_EQ(listed().join(u','), QStringLiteral("4,6,8,10,11"));
    EXPECT_EQ(view->highlightedText(), QStringLiteral("bab"));

    // Deleting the view must clear the form's pointer. Later searches still list hits, while a
    // double-click has nothing to turn and prompts nothing.
    delete view; // the searched tab closes
    testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching"))->setText(QStringLiteral("buku"));
    QTest::keyClick(testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching")), Qt::Key_Enter);
    EXPECT_EQ(listed().join(u','), QStringLiteral("3,5,7"));
    EXPECT_EQ(form->SearchView(), nullptr);
    doubleClickRow(1); // nothing to show it in
    EXPECT_EQ(prompted(), QString());

    // An empty search text: Enter does nothing.
    testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching"))->clear();
    QTest::keyClick(testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching")), Qt::Key_Return);
    EXPECT_EQ(listed().join(u','), QStringLiteral("3,5,7"));
    EXPECT_EQ(prompted(), QString());
}

TEST_F(FormSearchTest, AStartWithoutTextOrWithABadBookIdDoesNothing) {
    // An empty text and a book id that is not a number both return before the window shows, and
    // SearchBookId stays 0.
    form->searchFromMain(QStringLiteral("55"), QString(), view);
    form->searchFromMain(QStringLiteral("lima"), QStringLiteral("buku"), view);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->SearchBookId(), 0);
    EXPECT_EQ(prompted(), QString());
}

TEST_F(FormSearchTest, AFailingSearchShowsItsErrorText) {
    // With the page table gone the search fails. One error prompt appears, the window still shows,
    // and the grid holds only the header and the empty row.
    t.db.exec(QStringLiteral("DROP TABLE _page;"));
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("buku"), view);
    EXPECT_EQ(prompted(), QStringLiteral("Error: [E042] - Kesalahan Dalam Pencarian Kata"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->gridRowCount(), 2);
}

// A row shows the words around the first match on its page (a page's start is often just its
// running header); the stored text behind the row is the whole page.
TEST_F(FormSearchTest, ARowShowsTheTextAroundTheFirstMatch) {
    const QString header = QStringLiteral("KAMUS ISTILAH PERPUSTAKAAN\r\nEdisi Revisi\r\n");
    const QString body = QStringLiteral("Bagian ini menjelaskan cara kerja ruang baca umum dan koleksi "
                                        "referensi, termasuk katalog kartu yang disusun menurut abjad.");
    t.addPage(58, 1, header + body);
    form->searchFromMain(QStringLiteral("58"), QStringLiteral("katalog"), view);
    ASSERT_EQ(listed(), QStringList{QStringLiteral("1")});
    // Cells gives the whole stored page including the header lines, while the model's displayed
    // text is an excerpt starting with an ellipsis.
    EXPECT_EQ(form->Cells(1, 1), header + body);
    auto* grid = testsupport::child<QTableView>(form.get(), QStringLiteral("sGrid"));
    const QString shown = grid->model()->index(0, 1).data().toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("termasuk katalog kartu"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("KAMUS"))) << shown.toStdString();
    // The word is within the cell's width, not beyond its right edge.
    const int before =
        grid->fontMetrics().horizontalAdvance(shown.left(shown.indexOf(QStringLiteral("katalog"))));
    EXPECT_LT(before, grid->columnWidth(1) - 60);
    saveArtifact(form.get(), QStringLiteral("search-row-excerpt.png"));
}

TEST_F(FormSearchTest, EscapeClosesTheWindowAsItsCloseButtonDoes) {
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("buku"), view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // As the window system delivers it: to the focus of the active window (the edit or the grid).
    for (const char* focus : {"eSearching", "sGrid"}) {
        // Each round reopens the window, since the previous Escape hid it.
        form->searchFromMain(QStringLiteral("55"), QStringLiteral("buku"), view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        testsupport::child<QWidget>(form.get(), QString::fromLatin1(focus))->setFocus();
        // Sent to the window handle, the key reaches whichever child has focus, so Escape must
        // work from both the edit and the grid.
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible()) << focus;
    }
}

TEST_F(FormSearchTest, ASearchWhileTheWindowShowsKeepsItWhereItIs) {
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("buku"), view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->move(form->pos() + QPoint(-100, 50));
    const QPoint moved = form->pos();
    // A second search while the window shows keeps the moved position, replaces the edit's text
    // and lists bab's five pages.
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("bab"), view);
    EXPECT_EQ(form->pos(), moved);
    EXPECT_EQ(testsupport::child<QLineEdit>(form.get(), QStringLiteral("eSearching"))->text(),
              QStringLiteral("bab"));
    EXPECT_EQ(listed().size(), 5);
}

// Without a window manager to hand the move to, the window follows the mouse dragged over its
// title strip, which takes no presses itself.
TEST_F(FormSearchTest, DraggingTheTitleStripMovesTheWindow) {
    form->searchFromMain(QStringLiteral("55"), QStringLiteral("buku"), view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* strip = testsupport::child<QWidget>(form.get(), QStringLiteral("Panel1"));
    const QPoint start = form->pos();
    // A press at (5, 5) and a release at (45, 35) move the window by (40, 30).
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(strip, QPoint(45, 35));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(45, 35));
    EXPECT_EQ(form->pos(), start + QPoint(40, 30));
    // Released, the window stays where it was dropped.
    QTest::mouseMove(strip, QPoint(80, 80));
    EXPECT_EQ(form->pos(), start + QPoint(40, 30));
}

} // namespace
