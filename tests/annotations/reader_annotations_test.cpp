/*
 * Runs the reader's annotation features in a shown ReaderArea holding a two-page lined PDF opened
 * as book 55. Tests click mode buttons, drag with the mouse over the page view's viewport and
 * answer scripted prompts. They then read the stored rows, the prompts shown, the view's state and
 * grabbed pixels. AnnotationController ties the area, the database and the note window together,
 * and the window's font chooser is replaced by FakeChooser so the Font button returns a set
 * answer. A highlight drag is stored after Yes; a note drag opens the note window, whose Simpan
 * stores a frame row and the note. The last tests check the note window alone: moving it and its
 * layout.
 */
#include "annot_db.h"

#include "annotations/annotation_controller.h"
#include "annotations/font_chooser.h"
#include "annotations/note_window.h"
#include "books/reader_area.h"
#include "store/user_store.h"
#include "support/gui_helpers.h"
#include "support/pdf_fixture.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "view/pdf_view.h"
#include "widgets/image_button.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <ostream>

using annot::AnnRect;
using testsupport::ScriptedPrompts;

// Found by gtest for QString values, so failed expectations print the text in quotes.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using testsupport::child;
using testsupport::saveArtifact;

namespace {

const QString kUser = QStringLiteral("7");

// Two pages of 20 lines, each line naming its page and line number, so a drag across the text
// selects words such as baris; the other arguments set the layout on an A5 page.
QString writeBook(const QString& path) {
    return testsupport::writeLinedPdf(
        path, 2, 20,
        [](int page, int line) {
            return QStringLiteral("Halaman %1, baris %2 dari sebuah buku").arg(page).arg(line);
        },
        14, 60, 24, QPageSize(QPageSize::A5), QStringLiteral("DejaVu Serif"));
}

// Returns answer on every call and counts the calls; an empty answer is handed back as no choice.
class FakeChooser : public annot::FontChooser {
public:
    std::optional<annot::NoteFont> answer;
    int calls = 0;
    std::optional<annot::NoteFont> choose(const annot::NoteFont&, QWidget*) override {
        ++calls;
        return answer;
    }
};

class ReaderAnnotationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The last-page question of every opened book fails at once and quietly.
        qputenv("MIRAVESTA_SERVICE_URL", "https://127.0.0.1:9");
    }

    testsupport::TempHome home;
    annottest::AnnotDb store;
    ScriptedPrompts prompts;
    // Only the third field is set, to kUser, and that value leads every stored row the tests read.
    SignedInUser user{QString(), QString(), kUser, QString()};
    // Opened on the store's file in SetUp; the area and controller write through it while the
    // tests read through store.
    Database db;
    std::unique_ptr<ReaderArea> area;
    std::unique_ptr<AnnotationController> annotations;
    NoteWindow* notes = nullptr; // the controller's
    FakeChooser* chooser = nullptr;
    view::PdfView* v = nullptr;

    // Order matters: the controller is built on the area, and the fake chooser is installed before
    // any note is begun. The window must be exposed before the book is opened and its view taken,
    // and prompts raised while opening are then cleared.
    void SetUp() override {
        db = Database::open(store.db.path());
        area = std::make_unique<ReaderArea>(prompts, db, user);
        area->resize(1000, 800);
        annotations = std::make_unique<AnnotationController>(prompts, db, user, *area);
        notes = &annotations->notes();
        auto fake = std::make_unique<FakeChooser>();
        chooser = fake.get();
        notes->setFontChooser(std::move(fake));
        area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        v = openBook(55);
        ASSERT_NE(v, nullptr);
        prompts.clear();
    }

    // Waits for the area's last-page queries before anything is destroyed, then drops the
    // controller before the area it was built on.
    void TearDown() override {
        area->waitForLastPageQueries();
        notes = nullptr;
        annotations.reset();
        area.reset();
    }

    // Writes the book's PDF into the store's directory and hands it to the area as a pending book
    // of two pages. It then waits for the last-page query and processes events before taking the
    // active view.
    view::PdfView* openBook(int id) {
        PendingBook book;
        book.title = QStringLiteral("Buku %1").arg(id);
        book.bookId = id;
        book.pageTotal = 2;
        area->prosesJQVFile(book, writeBook(store.dir.filePath(QStringLiteral("book%1.pdf").arg(id))));
        area->waitForLastPageQueries();
        QCoreApplication::processEvents();
        return area->GetActivePdfView();
    }

    QWidget* vp() const { return v->viewport(); }
    // The page rectangle in the same coordinates as the viewport's mouse events, which every
    // stored box is measured against.
    AnnRect page() const { return AnnRect::fromQRect(v->GetPageRect()); }
    OpenBook& book() { return *area->activeBook(); }

    // The halfway move lets the view see motion before the end point.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(vp(), Qt::LeftButton, {}, from);
        QTest::mouseMove(vp(), (from + to) / 2);
        QTest::mouseMove(vp(), to);
        QTest::mouseRelease(vp(), Qt::LeftButton, {}, to);
    }
    // Gives the four numbers as store.rectangles and store.comments print them between bars.
    QString pageText(const AnnRect& r) const {
        return QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
    }
};

struct DragCase {
    const char* name;
    QPoint from; // relative to the page's top left
    QPoint to;
};

class HighlightDragTest : public ReaderAnnotationsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(HighlightDragTest, YesStoresTheDraggedCornersAndEndsTheMode) {
    child<ImageButton>(area.get(), QStringLiteral("btnSquare"))->click();
    ASSERT_TRUE(book().SquareFlag);
    ASSERT_TRUE(book().ViewFlag);
    const AnnRect p = page();
    const QPoint origin(p.left, p.top);
    const QPoint from = origin + GetParam().from, to = origin + GetParam().to;
    // The one confirmation asked on release gets Yes.
    prompts.answerNext(PromptAnswer::Yes);

    drag(from, to);

    EXPECT_EQ(prompts.entries(), (std::vector<ScriptedPrompts::Entry>{
                                     {ScriptedPrompts::Kind::Confirm, QStringLiteral("Simpan Box Highlight?"),
                                      QStringLiteral("Confirm")}}));
    // The row as the page's paint right after the save writes it back: the dragged corners in
    // whole percents of the page, in the order dragged, outside the page as far as dragged.
    const AnnRect stored = annot::MapAnnotationRect(p, p, {from.x(), from.y(), to.x(), to.y()});
    EXPECT_EQ(store.rectangles(),
              QStringList{QStringLiteral("7 55 0 0 | %1 | %2").arg(pageText(stored), pageText(p))});
    // The square mode ends after its one drag and its button shows square0 again.
    EXPECT_FALSE(book().SquareFlag);
    EXPECT_EQ(child<ImageButton>(area.get(), QStringLiteral("btnSquare"))->picture(),
              QStringLiteral("square0"));
    EXPECT_FALSE(v->hasTransientOverlay()); // the frame is painted from the stored row
    EXPECT_FALSE(annotations->Dragging());

    // The next press starts no drag: each switch-on serves one drag.
    drag(from, to);
    EXPECT_EQ(store.rectangles().size(), 1);
}

// SinglePoint stores a box of no size; OffThePage ends left of the page's left edge.
INSTANTIATE_TEST_SUITE_P(Drags, HighlightDragTest,
                         ::testing::Values(DragCase{"DownRight", {40, 50}, {200, 120}},
                                           DragCase{"UpLeft", {300, 260}, {120, 90}},
                                           DragCase{"OffThePage", {100, 100}, {-30, 900}},
                                           DragCase{"SinglePoint", {60, 60}, {60, 60}}),
                         [](const auto& info) { return std::string(info.param.name); });

// No discards the box, yet the mode still ends and no dragged frame is left over the page.
TEST_F(ReaderAnnotationsTest, HighlightAnsweredNoStoresNothingAndStillEndsTheMode) {
    child<ImageButton>(area.get(), QStringLiteral("btnSquare"))->click();
    prompts.answerNext(PromptAnswer::No);
    drag({200, 100}, {300, 200});
    EXPECT_TRUE(store.rectangles().isEmpty());
    EXPECT_FALSE(book().SquareFlag);
    EXPECT_FALSE(v->hasTransientOverlay());
}

// A drag in a drawing mode draws only; once the mode has served its drag, a drag selects again.
TEST_F(ReaderAnnotationsTest, ADragInADrawingModeSelectsNoTextAndTheNextOneDoes) {
    ASSERT_TRUE(v->allowUserTextSelection());
    // Each drawing mode gets one drag answered No; that drag must select no text.
    for (const char* mode : {"btnSquare", "btnText"}) {
        child<ImageButton>(area.get(), QString::fromLatin1(mode))->click();
        prompts.answerNext(PromptAnswer::No);
        drag({30, 40}, {400, 140});
        EXPECT_EQ(v->selectedText(), QString()) << mode;
        notes->hide();
    }
    drag({30, 40}, {400, 140});
    EXPECT_TRUE(v->selectedText().contains(QStringLiteral("baris"))) << v->selectedText().toStdString();
}

TEST_F(ReaderAnnotationsTest, FailedInsertWarnsOnceAndEndsTheMode) {
    // Without the highlights table the insert fails; the warning is shown once and the mode ends
    // all the same.
    store.db.exec(QStringLiteral("DROP TABLE anotasi;"));
    child<ImageButton>(area.get(), QStringLiteral("btnSquare"))->click();
    prompts.answerNext(PromptAnswer::Yes);
    drag({200, 100}, {300, 200});
    EXPECT_EQ(prompts.lines().filter(QStringLiteral("[E019] - Syntax Error")).size(), 1);
    EXPECT_FALSE(book().SquareFlag);
}

TEST_F(ReaderAnnotationsTest, NoteStoresFrameOnDragPageAndNoteOnSimpanPage) {
    notes->NoteFontName.clear();
    // Given when Font is pressed: a family, size 16, red, bold and underlined.
    chooser->answer = annot::NoteFont{QStringLiteral("DejaVu Serif"), 16, annot::colors::clRed,
                                      annot::FontStyle::Bold | annot::FontStyle::Underline};
    child<ImageButton>(area.get(), QStringLiteral("btnText"))->click();
    ASSERT_TRUE(book().TextFlag);
    // The press sets the frame's left and top, 50 and 70 px into page 0.
    const QPoint from(page().left + 50, page().top + 70);
    drag(from, from + QPoint(80, 40));
    ASSERT_TRUE(notes->isVisible());
    // Text mode also ends after one drag, and the window keeps book 55 and page 0 from it.
    EXPECT_FALSE(book().TextFlag);
    EXPECT_EQ(notes->NoteBookId, QStringLiteral("55"));
    EXPECT_EQ(notes->NotePageIndex, 0);

    child<QPushButton>(notes, QStringLiteral("Button4"))->click();
    QTest::keyClicks(child<QTextEdit>(notes, QStringLiteral("RichEdit1")), QStringLiteral("Catatan"));
    QTest::keyClick(child<QTextEdit>(notes, QStringLiteral("RichEdit1")), Qt::Key_Return);
    QTest::keyClicks(child<QTextEdit>(notes, QStringLiteral("RichEdit1")), QStringLiteral("kedua"));
    // Turning to page 1 before Simpan: the frame row keeps the drag's page 0 with the page
    // rectangle at Simpan, and the note is stored on page 1.
    v->setPageIndex(1);
    const AnnRect pageAtSimpan = page();
    prompts.clear();
    child<QPushButton>(notes, QStringLiteral("Button1"))->click();

    const QFontMetrics fm(chooser->answer->toQFont());
    const int w = fm.horizontalAdvance(QStringLiteral("Catatan kedua"));
    // The frame reaches the text's width plus 2 and the font's height plus 2 past the press; the
    // two lines are measured as one with a space.
    const AnnRect box{from.x(), from.y(), from.x() + w + 2, from.y() + fm.height() + 2};
    EXPECT_EQ(store.rectangles(),
              QStringList{QStringLiteral("7 55 0 1 | %1 | %2").arg(pageText(box), pageText(pageAtSimpan))});
    // The page shown is painted again at once from the stored rows, and a paint writes its rows
    // back in whole percents of the page; the frame row's page is not on screen.
    const AnnRect painted = annot::MapAnnotationRect(pageAtSimpan, pageAtSimpan, box);
    // The line break is stored as CR LF, followed by the mapped box, the page and the font fields.
    EXPECT_EQ(store.comments(),
              QStringList{QStringLiteral("7 55 1 Catatan\r\nkedua | %1 | %2 | clRed DejaVu Serif 12 TFTF")
                              .arg(pageText(painted), pageText(pageAtSimpan))});
    EXPECT_EQ(prompts.entries(),
              (std::vector<ScriptedPrompts::Entry>{
                  {ScriptedPrompts::Kind::Message, QStringLiteral("Text Tersimpan"), QString()}}));
    EXPECT_FALSE(notes->isVisible());
    EXPECT_TRUE(child<QTextEdit>(notes, QStringLiteral("RichEdit1"))->toPlainText().isEmpty());
    EXPECT_FALSE(v->hasTransientOverlay()); // the note is painted from the stored rows
}

// The user types right after the drag: the keys go to the note's editor, not to the reader's window.
TEST_F(ReaderAnnotationsTest, TheNoteEditorHasTheKeyboardWhenTheWindowShows) {
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    child<ImageButton>(area.get(), QStringLiteral("btnText"))->click();
    drag({300, 300}, {320, 320});
    ASSERT_TRUE(notes->isVisible());
    // Active, not only visible, so the focus check below means something.
    ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
    auto* editor = child<QTextEdit>(notes, QStringLiteral("RichEdit1"));
    // The editor has the focus without being clicked.
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Keys as the window system delivers them: to whatever holds the focus of the active window.
    for (const char c : {'c', 'a', 't'})
        QTest::keyClick(notes->windowHandle(), c);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("cat"));
}

TEST_F(ReaderAnnotationsTest, PressOnThePageHidesTheNoteWindowAndKeepsItsText) {
    child<ImageButton>(area.get(), QStringLiteral("btnText"))->click();
    drag({300, 300}, {320, 320});
    QTest::keyClicks(child<QTextEdit>(notes, QStringLiteral("RichEdit1")), QStringLiteral("belum"));
    // A right-button press leaves the window open; only a left press on the page hides it, keeping
    // the text and storing nothing.
    QTest::mouseClick(vp(), Qt::RightButton, {}, {100, 100});
    EXPECT_TRUE(notes->isVisible());
    QTest::mouseClick(vp(), Qt::LeftButton, {}, {100, 100});
    EXPECT_FALSE(notes->isVisible());
    EXPECT_EQ(child<QTextEdit>(notes, QStringLiteral("RichEdit1"))->toPlainText(), QStringLiteral("belum"));
    EXPECT_TRUE(store.comments().isEmpty());
}

TEST_F(ReaderAnnotationsTest, NoteOfAClosedTabIsStoredWithoutDrawingAndFontTouchesNoView) {
    child<ImageButton>(area.get(), QStringLiteral("btnText"))->click();
    drag({300, 300}, {320, 320});
    const AnnRect handedOverPage = page();
    QTest::keyClicks(child<QTextEdit>(notes, QStringLiteral("RichEdit1")), QStringLiteral("yatim"));
    // Closing the tab clears the window's view.
    area->btnCloseBookClick();
    ASSERT_TRUE(notes->NoteView.isNull());

    // Font and Simpan are pressed with no view left; the note must still be stored.
    chooser->answer = annot::NoteFont{};
    child<QPushButton>(notes, QStringLiteral("Button4"))->click();
    child<QPushButton>(notes, QStringLiteral("Button1"))->click();

    EXPECT_EQ(store.rectangles().size(), 1);
    // Four fields between bars: ids and text, box, page and font; the box starts at the press and
    // the page is the one handed over at the drag.
    const QStringList parts = store.comments().value(0).split(QStringLiteral(" | "));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("7 55 0 yatim"));
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("300 300 "))) << parts[1].toStdString();
    EXPECT_EQ(parts[2], pageText(handedOverPage));
    EXPECT_FALSE(notes->isVisible());
}

TEST_F(ReaderAnnotationsTest, BatalStoresNothing) {
    child<ImageButton>(area.get(), QStringLiteral("btnText"))->click();
    drag({300, 300}, {320, 320});
    QTest::keyClicks(child<QTextEdit>(notes, QStringLiteral("RichEdit1")), QStringLiteral("batal"));
    child<QPushButton>(notes, QStringLiteral("Button2"))->click();
    EXPECT_TRUE(store.comments().isEmpty());
    EXPECT_TRUE(store.rectangles().isEmpty());
    EXPECT_TRUE(child<QTextEdit>(notes, QStringLiteral("RichEdit1"))->toPlainText().isEmpty());
    EXPECT_FALSE(notes->isVisible());
}

TEST_F(ReaderAnnotationsTest, DeleteRemovesThePagesRowsForTheUserAfterOk) {
    const AnnRect p = page();
    // Two highlights and a note on user 7's page 0, plus another user's row and a page 1 row that
    // must remain.
    annot::insertRectangleRow(store.db, kUser, QStringLiteral("55"), 0, 0, p, {1, 2, 3, 4});
    annot::insertRectangleRow(store.db, kUser, QStringLiteral("55"), 0, 1, p, {1, 2, 3, 4});
    annot::insertCommentRow(store.db, kUser, QStringLiteral("55"), 0, QStringLiteral("x"), p, {1, 2, 3, 4},
                            {});
    annot::insertRectangleRow(store.db, QStringLiteral("8"), QStringLiteral("55"), 0, 0, p, {1, 2, 3, 4});
    annot::insertRectangleRow(store.db, kUser, QStringLiteral("55"), 1, 0, p, {1, 2, 3, 4});

    // Cancel leaves all four highlight rows.
    prompts.answerNext(PromptAnswer::Cancel);
    child<ImageButton>(area.get(), QStringLiteral("btnHapusAnotasi"))->click();
    EXPECT_EQ(store.rectangles().size(), 4);

    prompts.answerNext(PromptAnswer::Ok);
    child<ImageButton>(area.get(), QStringLiteral("btnHapusAnotasi"))
        ->click(); // the display is off: it works all the same
    EXPECT_EQ(store.rectangles(), (QStringList{QStringLiteral("8 55 0 0 | 1 2 3 4 | %1").arg(pageText(p)),
                                               QStringLiteral("7 55 1 0 | 1 2 3 4 | %1").arg(pageText(p))}));
    EXPECT_TRUE(store.comments().isEmpty());
    EXPECT_EQ(prompts.entries().front().text,
              QStringLiteral("Anotasi Di Halaman Ini Akan Dihapus. Lanjut ?"));
}

TEST_F(ReaderAnnotationsTest, AFailedDeleteShowsTheFailuresOwnMessageAndRepaints) {
    annot::insertRectangleRow(store.db, kUser, QStringLiteral("55"), 0, 0, page(), {1, 2, 3, 4});
    // Only the notes table goes, so the highlights' delete runs and the notes' delete fails.
    store.db.exec(QStringLiteral("DROP TABLE anotasi_comment;"));
    prompts.answerNext(PromptAnswer::Ok);
    child<ImageButton>(area.get(), QStringLiteral("btnHapusAnotasi"))->click();
    // The highlights went; the notes' statement failed, and the user reads why, without the SQL.
    EXPECT_TRUE(store.rectangles().isEmpty());
    EXPECT_EQ(prompts.entries().back(),
              (ScriptedPrompts::Entry{ScriptedPrompts::Kind::Message,
                                      QStringLiteral("no such table: anotasi_comment"), QString()}));
}

// What a user drew stays on the page when the next drawing starts: after each save the page is
// painted from the stored rows, not only over the picture painted before.
struct KeptCase {
    const char* name;
    const char* firstMode;  // the drawing that is saved
    const char* secondMode; // the drawing started after it
    QRgb ink;               // the colour the saved drawing leaves on the page
};

class DrawingKeptTest : public ReaderAnnotationsTest, public ::testing::WithParamInterface<KeptCase> {
protected:
    // Processes pending events so the view repaints, grabs the viewport and counts pixels within
    // 60 of ink in each of red, green and blue.
    int inkPixels(QRgb ink) {
        QCoreApplication::processEvents();
        const QImage shot = vp()->grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (qAbs(c.red() - qRed(ink)) < 60 && qAbs(c.green() - qGreen(ink)) < 60 &&
                    qAbs(c.blue() - qBlue(ink)) < 60)
                    ++n;
            }
        return n;
    }
};

TEST_P(DrawingKeptTest, TheSavedDrawingStaysWhenTheNextOneStarts) {
    const QPoint at(page().left + 60, page().top + 80);
    child<ImageButton>(area.get(), QString::fromLatin1(GetParam().firstMode))->click();
    prompts.answerNext(PromptAnswer::Yes);
    drag(at, at + QPoint(150, 40));
    // A note drag opens the note window and is stored by Simpan; a highlight drag answered Yes is
    // already stored.
    if (notes->isVisible()) {
        QTest::keyClicks(child<QTextEdit>(notes, QStringLiteral("RichEdit1")), QStringLiteral("Tetap"));
        child<QPushButton>(notes, QStringLiteral("Button1"))->click();
    }
    // Either path leaves one row in the rectangles table: the highlight or the note's frame.
    ASSERT_EQ(store.rectangles().size(), 1) << prompts.lines().join(u'\n').toStdString();
    const int saved = inkPixels(GetParam().ink);
    // More than 20 such pixels show the saved drawing is on screen to compare against.
    ASSERT_GT(saved, 20);

    // The next drawing starts far below the first: its band covers none of it.
    child<ImageButton>(area.get(), QString::fromLatin1(GetParam().secondMode))->click();
    const QPoint below = at + QPoint(0, 300);
    QTest::mousePress(vp(), Qt::LeftButton, {}, below);
    QTest::mouseMove(vp(), below + QPoint(80, 40));
    // Counted while the second drag is still under way, before its release.
    ASSERT_TRUE(annotations->Dragging());
    EXPECT_EQ(inkPixels(GetParam().ink), saved);
    saveArtifact(vp()->grab(),
                 QStringLiteral("drawing-kept-%1.png").arg(QString::fromLatin1(GetParam().name)));
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, below + QPoint(80, 40));
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, DrawingKeptTest,
    ::testing::Values(KeptCase{"HighlightThenNote", "btnSquare", "btnText", qRgb(255, 0, 0)},
                      KeptCase{"NoteThenHighlight", "btnText", "btnSquare", qRgb(0, 0, 255)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderAnnotationsTest, EscapeInTheNoteWindowDropsTheNoteAsBatalDoes) {
    child<ImageButton>(area.get(), QStringLiteral("btnText"))->click();
    drag({300, 300}, {320, 320});
    ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
    auto* editor = child<QTextEdit>(notes, QStringLiteral("RichEdit1"));
    QTest::keyClicks(editor, QStringLiteral("lupakan"));
    // As the window system delivers it: to what holds the focus of the active window.
    QTest::keyClick(notes->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(notes->isVisible());
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    EXPECT_TRUE(store.comments().isEmpty());
    EXPECT_TRUE(store.rectangles().isEmpty());
}

TEST_F(ReaderAnnotationsTest, PaintAfterZoomWritesBackTheCarriedOverBoxes) {
    const AnnRect p = page();
    const AnnRect box{p.left + 100, p.top + 80, p.left + 260, p.top + 140};
    annot::insertRectangleRow(store.db, kUser, QStringLiteral("55"), 0, 0, p, box);

    v->repaintNow(); // display off: nothing is written
    EXPECT_EQ(store.rectangles().value(0),
              QStringLiteral("7 55 0 0 | %1 | %2").arg(pageText(box), pageText(p)));

    // Switching the display on paints the page, which snaps the stored box to whole percents.
    child<ImageButton>(area.get(), QStringLiteral("btnView"))->click();
    const AnnRect snapped = annot::MapAnnotationRect(p, p, box);
    EXPECT_EQ(store.rectangles().value(0),
              QStringLiteral("7 55 0 0 | %1 | %2").arg(pageText(snapped), pageText(p)));

    // At 200 percent the page rectangle changes, and the next paint writes the snapped box mapped
    // onto it, with the new page.
    v->setZoomPercentage(200);
    v->repaintNow();
    const AnnRect zoomed = page();
    ASSERT_NE(zoomed, p);
    EXPECT_EQ(store.rectangles().value(0),
              QStringLiteral("7 55 0 0 | %1 | %2")
                  .arg(pageText(annot::MapAnnotationRect(p, zoomed, snapped)), pageText(zoomed)));
}

TEST_F(ReaderAnnotationsTest, MouseMovementOverAPageCountsAsReading) {
    // Starts from 40 idle seconds and status 0; one mouse move over the viewport must zero the
    // idle time and set status 1.
    area->readingState().IdleSeconds = 40;
    area->readingState().ReadingStatus = QStringLiteral("0");
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 60), vp()->mapToGlobal(QPointF(50, 60)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp(), &move);
    EXPECT_EQ(area->readingState().IdleSeconds, 0);
    EXPECT_EQ(area->readingState().ReadingStatus, QStringLiteral("1"));
}

TEST_F(ReaderAnnotationsTest, ScreenshotOfAPageWithHighlightsAndNotes) {
    const AnnRect p = page();
    const QString b = QStringLiteral("55");
    annot::insertRectangleRow(store.db, kUser, b, 0, 0, p,
                              {p.left + 30, p.top + 40, p.left + 400, p.top + 90});
    // Stored dragged up and to the left.
    annot::insertRectangleRow(store.db, kUser, b, 0, 0, p,
                              {p.left + 380, p.top + 300, p.left + 120, p.top + 200});
    // Two notes with different colour, family, size and style fields, so both show in the
    // screenshot.
    annot::insertCommentRow(
        store.db, kUser, b, 0, QStringLiteral("Catatan penting"), p,
        {p.left + 60, p.top + 420, p.left + 200, p.top + 440},
        {QStringLiteral("clBlue"), QStringLiteral("DejaVu Sans"), 10, QStringLiteral("TFFF")});
    annot::insertCommentRow(
        store.db, kUser, b, 0, QStringLiteral("miring dan merah"), p,
        {p.left + 60, p.top + 500, p.left + 200, p.top + 530},
        {QStringLiteral("$000000C0"), QStringLiteral("DejaVu Serif"), 12, QStringLiteral("FTFF")});
    child<ImageButton>(area.get(), QStringLiteral("btnView"))->click();
    const QImage shot = area->grab().toImage();
    // Saved only when MV_ARTIFACTS_DIR is set and not empty.
    if (const QString dir = qEnvironmentVariable("MV_ARTIFACTS_DIR"); !dir.isEmpty())
        shot.save(QDir(dir).filePath(QStringLiteral("annotations-page.png")));
    // The first highlight's top edge is red where the page was white.
    const QPoint topEdge = v->viewport()->mapTo(area.get(), QPoint(p.left + 200, p.top + 40));
    const QColor c = shot.pixelColor(topEdge);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);

    child<ImageButton>(area.get(), QStringLiteral("btnView"))
        ->click(); // hidden again: the page shows no frame
    const QImage hidden = area->grab().toImage();
    // With the display off again the same point has high green, so no red frame is there.
    EXPECT_GT(hidden.pixelColor(topEdge).green(), 200);
}

} // namespace

namespace {

// Sends the event straight to w, its global position mapped from w.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct MoveCase {
    const char* name;
    const char* grabbed; // object name of the part pressed
    QPoint at;
};

// A note window on its own: its layout and its moving store nothing.
struct LoneNoteWindow {
    ScriptedPrompts prompts;
    Database db;
    SignedInUser user;
    // The save callback ignores what it is given, so nothing is stored.
    NoteWindow window{prompts, db, user, [](const QString&, int, int, AnnRect, AnnRect) {}};
};

class NoteWindowMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(NoteWindowMoveTest, DraggingTheStripOrABarePartMovesTheWindow) {
    LoneNoteWindow lone;
    NoteWindow& notes = lone.window;
    notes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&notes));
    notes.move(100, 100);
    // An empty name presses the window itself.
    QWidget* part =
        GetParam().grabbed[0] ? notes.findChild<QWidget*>(QString::fromLatin1(GetParam().grabbed)) : &notes;
    ASSERT_NE(part, nullptr);
    const QPoint start = notes.pos();
    // A press on the strip or a bare part goes on to the window itself.
    sendMouse(part, QEvent::MouseButtonPress, GetParam().at, Qt::LeftButton, Qt::LeftButton);
    // The move goes to the window, not the pressed part, 40 by 25 px past the press in global
    // coordinates; the window must move by exactly that.
    QMouseEvent move(QEvent::MouseMove, QPointF(GetParam().at),
                     QPointF(part->mapToGlobal(GetParam().at) + QPoint(40, 25)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&notes, &move);
    sendMouse(&notes, QEvent::MouseButtonRelease, GetParam().at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(notes.pos(), start + QPoint(40, 25));
}

INSTANTIATE_TEST_SUITE_P(Parts, NoteWindowMoveTest,
                         ::testing::Values(MoveCase{"TitleStrip", "Panel1", {60, 15}},
                                           MoveCase{"BareMargin", "", {140, 200}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoteWindow, LayoutAndTexts) {
    LoneNoteWindow lone;
    NoteWindow& notes = lone.window;
    EXPECT_EQ(notes.size(), QSize(282, 229));
    EXPECT_TRUE(notes.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(child<QLabel>(&notes, QStringLiteral("Label1"))->text(), QStringLiteral("Insert Text"));
    EXPECT_EQ(child<QPushButton>(&notes, QStringLiteral("Button4"))->text(), QStringLiteral("Font"));
    EXPECT_EQ(child<QPushButton>(&notes, QStringLiteral("Button1"))->text(), QStringLiteral("Simpan"));
    EXPECT_EQ(child<QPushButton>(&notes, QStringLiteral("Button2"))->text(), QStringLiteral("Batal"));
    EXPECT_EQ(child<QTextEdit>(&notes, QStringLiteral("RichEdit1"))->palette().color(QPalette::Base),
              QColor(247, 244, 179));
    // Without a chosen font a note is stored in the rich edit's first font.
    EXPECT_EQ(notes.editorFont(), annot::NoteFont{});
    EXPECT_EQ(notes.editorFont().size(), 8);
}

} // namespace
