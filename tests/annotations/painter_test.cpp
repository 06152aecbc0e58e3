/*
 * Tests AnnotationPainter on a white 900 by 1200 image against a test database. Rows inserted for
 * a user, book and page are painted, and each drawn row's box is written back mapped to whole
 * percents of the page it was painted on. Tests read pixels, the Outcome counters, the stored rows
 * and the number of commits. Failures reach the painter's report callback, which the fixture
 * collects so each can be checked to appear once.
 */
#include "annot_db.h"

#include "annotations/annotation_painter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace annot;

namespace {

const QString kUser = QStringLiteral("7");
const QString kBook = QStringLiteral("900");
const NoteFontValues kFont{QStringLiteral("clBlack"), QStringLiteral("DejaVu Sans"), 8,
                           QStringLiteral("FFFF")};

class PainterTest : public ::testing::Test {
protected:
    annottest::AnnotDb t;
    QStringList reports;
    // Failure texts arrive here; tests compare them with paintColorFailureText and
    // paintDatabaseFailureText.
    AnnotationPainter painter{[this](const QString& text) { reports << text; }};
    QImage canvas{900, 1200, QImage::Format_RGB32};
    int commits = 0;

    void SetUp() override {
        t.db.observeCommits([this] { ++commits; });
    }

    // Fills the canvas white first, so every pixel a test reads was set by this paint.
    AnnotationPainter::Outcome paint(AnnRect pageRect, int pageIndex = 0) {
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        return painter.paint(p, t.db, {kBook, kUser, pageIndex, pageRect});
    }
    QRgb at(int x, int y) const { return canvas.pixel(x, y) & 0xFFFFFF; }
};

TEST_F(PainterTest, NoteIsDrawnInACellOfTheBoxHeightMinusTwoAndWrittenBack) {
    insertCommentRow(t.db, kUser, kBook, 0, QStringLiteral("Catatan"), {10, 20, 210, 420}, {36, 70, 95, 130},
                     kFont);

    // The box maps to {132, 110, 205, 190}, 80 px high, so the note's font is sized to a cell of
    // 78 px.
    const auto outcome = paint({100, 50, 350, 550});

    ASSERT_EQ(outcome.notesDrawn, 1);
    ASSERT_TRUE(outcome.lastNoteFont);
    const QFontMetrics fm(*outcome.lastNoteFont);
    EXPECT_LE(fm.height(), 78);
    EXPECT_GE(fm.height(), 76);
    // The frame is as wide as the text plus 2 px, not as wide as the stored box.
    const int right = 132 + fm.horizontalAdvance(QStringLiteral("Catatan")) + 2;
    // The blue frame runs from (132, 110) to (right, 188), its far edges exclusive.
    EXPECT_EQ(at(132, 150), 0x0000FFu);
    EXPECT_EQ(at(right - 1, 150), 0x0000FFu);
    EXPECT_EQ(at(140, 187), 0x0000FFu);
    EXPECT_EQ(at(140, 188), 0xFFFFFFu);
    EXPECT_EQ(at(right, 150), 0xFFFFFFu);
    EXPECT_EQ(t.comments().value(0).section(QLatin1Char('|'), 1, 2),
              QStringLiteral(" 132 110 205 190 | 100 50 350 550 "));
}

TEST_F(PainterTest, WriteBackSnapsOnceThenFollowsTheZoomInOneCommit) {
    const AnnRect page{0, 0, 800, 1100};
    insertRectangleRow(t.db, kUser, kBook, 0, 0, page, {300, 200, 352, 215});
    insertRectangleRow(t.db, kUser, kBook, 0, 1, page, {300, 200, 352, 215});
    insertCommentRow(t.db, kUser, kBook, 0, QStringLiteral("n"), page, {300, 200, 352, 215}, kFont);
    // The inserts committed too; the count starts again so it holds only the paints' commits.
    commits = 0;

    auto first = paint(page);
    EXPECT_EQ(first.highlightsDrawn, 1); // the note's frame row is not drawn
    // The highlights and the note are each snapped from 300 200 352 215 to 304 198 352 220, all
    // three in one commit.
    EXPECT_EQ(first.rowsWritten, 3);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(t.rectangles(), (QStringList{QStringLiteral("7 900 0 0 | 304 198 352 220 | 0 0 800 1100"),
                                           QStringLiteral("7 900 0 1 | 304 198 352 220 | 0 0 800 1100")}));

    // Snapped boxes map to themselves on the same page, so nothing is written and nothing
    // committed.
    EXPECT_EQ(paint(page).rowsWritten, 0);
    EXPECT_EQ(commits, 1);

    EXPECT_EQ(paint({0, 0, 1600, 2200}).rowsWritten, 3);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(t.rectangles().value(1), QStringLiteral("7 900 0 1 | 608 396 704 440 | 0 0 1600 2200"));
    EXPECT_EQ(t.comments().value(0).section(QLatin1Char('|'), 1, 2),
              QStringLiteral(" 608 396 704 440 | 0 0 1600 2200 "));
}

TEST_F(PainterTest, HighlightDraggedLeftIsDrawnBetweenItsCorners) {
    // Stored right of 200 and bottom of 300 lie before left and top; only the outline is drawn,
    // from x 200 to 399 and y 300 to 499, and the inside stays white.
    insertRectangleRow(t.db, kUser, kBook, 0, 0, {0, 0, 800, 1000}, {400, 500, 200, 300});
    paint({0, 0, 800, 1000});
    EXPECT_EQ(at(200, 400), 0xFF0000u);
    EXPECT_EQ(at(399, 400), 0xFF0000u);
    EXPECT_EQ(at(300, 300), 0xFF0000u);
    EXPECT_EQ(at(300, 400), 0xFFFFFFu);
}

TEST_F(PainterTest, OnlyTheUsersRowsOfThisBookAndPageArePainted) {
    const AnnRect page{0, 0, 800, 1000};
    // Each row differs from the painted user, book or page in one field, so none is drawn or
    // written.
    insertRectangleRow(t.db, QStringLiteral("8"), kBook, 0, 0, page, {10, 10, 50, 50});
    insertRectangleRow(t.db, kUser, QStringLiteral("901"), 0, 0, page, {10, 10, 50, 50});
    insertRectangleRow(t.db, kUser, kBook, 1, 0, page, {10, 10, 50, 50});
    const auto outcome = paint(page);
    EXPECT_EQ(outcome.highlightsDrawn, 0);
    EXPECT_EQ(outcome.rowsWritten, 0);
}

TEST_F(PainterTest, ZeroExtentPageRectanglesAreSkipped) {
    insertRectangleRow(t.db, kUser, kBook, 0, 0, {0, 0, 800, 1000}, {8, 10, 80, 100});
    insertRectangleRow(t.db, kUser, kBook, 0, 0, {5, 5, 5, 900}, {8, 10, 80, 100});
    const QStringList before = t.rectangles();

    EXPECT_EQ(paint({0, 0, 0, 0}).rowsWritten, 0); // a view without a page
    EXPECT_EQ(t.rectangles(), before);

    // Only the usable row is drawn and written back; the row whose page has no width stays as
    // stored, with no report.
    const auto outcome = paint({0, 0, 400, 500});
    EXPECT_EQ(outcome.highlightsDrawn, 1);
    EXPECT_EQ(outcome.rowsWritten, 1);
    EXPECT_EQ(t.rectangles().value(1), before.value(1));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PainterTest, UnreadableColourIsReportedOnceAndTheOtherRowsGoOn) {
    const AnnRect page{0, 0, 800, 1000};
    // This note's colour cannot be read, so it is not drawn; rowsWritten still counts it, the
    // other note and the highlight.
    insertCommentRow(t.db, kUser, kBook, 0, QStringLiteral("bad"), page, {8, 10, 80, 30},
                     {QStringLiteral("clLtGray"), QStringLiteral("DejaVu Sans"), 8, QStringLiteral("FFFF")});
    insertCommentRow(t.db, kUser, kBook, 0, QStringLiteral("good"), page, {8, 100, 80, 120}, kFont);
    insertRectangleRow(t.db, kUser, kBook, 0, 0, page, {8, 200, 80, 300});

    auto outcome = paint({0, 0, 400, 500});
    EXPECT_EQ(outcome.notesDrawn, 1);
    EXPECT_EQ(outcome.highlightsDrawn, 1);
    EXPECT_EQ(outcome.rowsWritten, 3);
    paint({0, 0, 400, 500});
    paint({0, 0, 800, 1000});
    EXPECT_EQ(reports, QStringList{paintColorFailureText(QStringLiteral("clLtGray"))});
}

TEST_F(PainterTest, UnavailableDatabaseIsReportedOnceUntilItWorksAgain) {
    insertRectangleRow(t.db, kUser, kBook, 0, 0, {0, 0, 800, 1000}, {8, 10, 80, 100});
    // The notes' query now fails while the highlights still paint.
    t.db.exec(QStringLiteral("ALTER TABLE anotasi_comment RENAME TO parked;"));
    EXPECT_EQ(paint({0, 0, 800, 1000}).highlightsDrawn, 1);
    paint({0, 0, 400, 500});
    EXPECT_EQ(reports, QStringList{paintDatabaseFailureText()});

    // A paint that works lets the next failure be reported again, making two reports.
    t.db.exec(QStringLiteral("ALTER TABLE parked RENAME TO anotasi_comment;"));
    EXPECT_EQ(paint({0, 0, 400, 500}).highlightsDrawn, 1);
    t.db.exec(QStringLiteral("ALTER TABLE anotasi_comment RENAME TO parked;"));
    paint({0, 0, 800, 1000});
    EXPECT_EQ(reports.size(), 2);
}

} // namespace

namespace {

// Rows painted before are used again only while nothing has changed: a row stored by another
// connection (a worker's download) or by this one shows at the next paint.
TEST_F(PainterTest, RowsChangedByAnyConnectionShowAtTheNextPaint) {
    const AnnRect page{0, 0, 800, 1000};
    insertRectangleRow(t.db, kUser, kBook, 0, 0, page, {8, 10, 80, 100});
    EXPECT_EQ(paint(page).highlightsDrawn, 1);
    EXPECT_EQ(paint(page).highlightsDrawn, 1);

    // A second connection to the same file; its insert must show at the next paint.
    Database worker = Database::open(t.db.path());
    insertRectangleRow(worker, kUser, kBook, 0, 0, page, {100, 100, 200, 200});
    EXPECT_EQ(paint(page).highlightsDrawn, 2);

    insertCommentRow(t.db, kUser, kBook, 0, QStringLiteral("n"), page, {8, 300, 80, 320}, kFont);
    EXPECT_EQ(paint(page).notesDrawn, 1);

    worker.exec(QStringLiteral("DELETE FROM anotasi;"));
    EXPECT_EQ(paint(page).highlightsDrawn, 0);
}

} // namespace
