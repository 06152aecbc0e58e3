// A paint that a sync's replace lands in the middle of: it shows one whole set and never bends the
// new rows with what it read before.
#include "annot_db.h"

#include "annotations/annotation_painter.h"
#include "annotations/annotation_sync.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using namespace annot;

namespace {

const QString kUser = QStringLiteral("7");
const QString kBook = QStringLiteral("900");
const AnnRect kStoredPage{0, 0, 800, 1100};

// Runs `action` once, when the connection starts the statement whose text holds `marker`.
struct StatementTrap {
    QByteArray marker;
    std::function<void()> action;

    void arm(Database& db) {
        db.observeStatements([this](const QByteArray& sql) {
            if (action && sql.contains(marker))
                std::exchange(action, nullptr)();
        });
    }
};

TEST(PaintDuringReplace, ShowsOneWholeSetAndLeavesTheNewRowsAsStored) {
    annottest::AnnotDb t;
    const NoteFontValues font{QStringLiteral("clBlack"), QStringLiteral("DejaVu Sans"), 8,
                              QStringLiteral("FFFF")};
    insertRectangleRow(t.db, kUser, kBook, 0, 0, kStoredPage, {100, 100, 200, 120});
    insertCommentRow(t.db, kUser, kBook, 0, QStringLiteral("lama"), kStoredPage, {100, 300, 160, 315}, font);

    // The service's set: two highlights and two notes on the same page, whose new keys are the
    // ones the old rows had.
    const ServiceRectangle r{7, 900, 0, 0, {300, 100, 400, 120}, kStoredPage};
    const ServiceComment c{7,
                           900,
                           0,
                           QStringLiteral("baru"),
                           {300, 300, 360, 315},
                           QStringLiteral("clBlack"),
                           QStringLiteral("DejaVu Sans"),
                           8,
                           QStringLiteral("FFFF"),
                           kStoredPage};
    ServiceElement element;
    element.rectangles = std::vector<ServiceRectangle>{r, r};
    element.comments = std::vector<ServiceComment>{c, c};
    QStringList newRectangles, newComments;

    // The sync's own connection commits the replace between the paint's two reads.
    StatementTrap trap{"FROM anotasi_comment", [&] {
                           Database sync = Database::open(t.db.path());
                           replaceAnnotations(sync, kUser, kBook, {element});
                       }};
    trap.arm(t.db);

    QImage canvas(1700, 2300, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    AnnotationPainter painter;
    AnnotationPainter::Outcome first;
    {
        QPainter p(&canvas);
        // Twice the stored size, so every row drawn would be written back.
        first = painter.paint(p, t.db, {kBook, kUser, 0, {0, 0, 1600, 2200}});
    }
    ASSERT_FALSE(trap.action) << "the replace did not run during the paint";
    EXPECT_EQ(first.highlightsDrawn, 1);
    EXPECT_EQ(first.notesDrawn, 1);
    EXPECT_EQ(first.rowsWritten, 0);
    EXPECT_EQ(t.rectangles(), (QStringList{QStringLiteral("7 900 0 0 | 300 100 400 120 | 0 0 800 1100"),
                                           QStringLiteral("7 900 0 0 | 300 100 400 120 | 0 0 800 1100")}));
    EXPECT_EQ(t.comments().size(), 2);
    EXPECT_TRUE(t.comments().filter(QStringLiteral("| 0 0 800 1100 |")).size() == 2)
        << t.comments().join(u'\n').toStdString();

    // The next paint shows the new set and writes it back from there.
    QPainter p(&canvas);
    const auto second = painter.paint(p, t.db, {kBook, kUser, 0, {0, 0, 1600, 2200}});
    EXPECT_EQ(second.highlightsDrawn, 2);
    EXPECT_EQ(second.notesDrawn, 2);
    EXPECT_EQ(second.rowsWritten, 4);
}

} // namespace
