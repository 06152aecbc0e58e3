#include "annotations/annotation_painter.h"

#include "platform/logging.h"

#include "annotations/annotation_store.h"
#include "annotations/colour_text.h"
#include "annotations/font_style.h"
#include "store/database.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <cmath>

namespace annot {

namespace {

bool changed(const AnnRect& storedBox, const AnnRect& storedPage, const AnnRect& box, const AnnRect& page) {
    return !(storedBox == box && storedPage == page);
}

template <typename Moved>
void writeBack(Database& db, const char* sql, const std::vector<Moved>& rows, const AnnRect& page) {
    Statement st = db.prepare(QString::fromLatin1(sql));
    for (const Moved& row : rows) {
        st.reset();
        st.bind(0, row.box.left).bind(1, row.box.top).bind(2, row.box.right).bind(3, row.box.bottom);
        st.bind(4, page.left).bind(5, page.top).bind(6, page.right).bind(7, page.bottom);
        st.bind(8, row.id);
        st.exec();
    }
}

// Frames are filled as four bands: a page holds hundreds of them, and stroking a wide pen costs
// many times more. The bands lie `width` pixels wide centred on the edges between the corners.
void fillFrame(QPainter& p, const AnnRect& box, int width, const QColor& color) {
    const int l = qMin(box.left, box.right), r = qMax(box.left, box.right);
    const int t = qMin(box.top, box.bottom), b = qMax(box.top, box.bottom);
    const int before = width / 2, span = width;
    p.fillRect(QRect(l - before, t - before, r - l + span, span), color);
    p.fillRect(QRect(l - before, b - before, r - l + span, span), color);
    p.fillRect(QRect(l - before, t - before, span, b - t + span), color);
    p.fillRect(QRect(r - before, t - before, span, b - t + span), color);
}

void drawHighlight(QPainter& p, const AnnRect& box) {
    fillFrame(p, box, 2, QColor(255, 0, 0));
}

} // namespace

QString oneLine(const QString& text) {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString paintDatabaseFailureText() {
    return QStringLiteral("The annotations of this page cannot be read or updated in the local database.");
}

QString paintColorFailureText(const QString& colorText) {
    return QStringLiteral("A note with the unknown colour \"%1\" cannot be shown.").arg(colorText);
}

struct AnnotationPainter::LaidOutText {
    QStaticText text;
    int width = 0;
};

AnnotationPainter::AnnotationPainter(std::function<void(const QString&)> report)
    : report_(std::move(report)) {}

void AnnotationPainter::fail(const QString& key, const QString& text) {
    if (reported_.contains(key))
        return;
    reported_.insert(key);
    if (report_)
        report_(text);
}

QFont AnnotationPainter::cellFont(const QString& family, int styleBits, int cellHeight) {
    const QString key = family + QLatin1Char('|') + QString::number(styleBits);
    const QString sizedKey = key + QLatin1Char('|') + QString::number(cellHeight);
    if (auto it = fontCache_.constFind(sizedKey); it != fontCache_.constEnd())
        return *it;

    QFont font(family);
    applyStyle(font, FontStyles::fromInt(styleBits));
    if (cellHeight <= 0) {
        // No usable height: the em size alone, as a negative height asks for.
        font.setPixelSize(qMax(1, -cellHeight));
    } else {
        auto ratio = cellRatio_.constFind(key);
        if (ratio == cellRatio_.constEnd()) {
            QFont probe = font;
            probe.setPixelSize(1000);
            ratio = cellRatio_.insert(key, QFontMetricsF(probe).height() / 1000.0);
        }
        int px = qMax(1, int(std::floor(cellHeight / qMax(*ratio, 0.01) + 0.5)));
        font.setPixelSize(px);
        while (px > 1 && QFontMetrics(font).height() > cellHeight)
            font.setPixelSize(--px);
        while (QFontMetrics(font).height() < cellHeight) {
            QFont bigger = font;
            bigger.setPixelSize(px + 1);
            if (QFontMetrics(bigger).height() > cellHeight)
                break;
            font = bigger;
            ++px;
        }
    }
    if (fontCache_.size() > 1024)
        fontCache_.clear();
    fontCache_.insert(sizedKey, font);
    return font;
}

namespace {

struct Versions {
    qint64 data = -1, schema = -1, own = -1;
};

// Rows read before another connection's commit, not to be written back.
struct StaleRows {};

// Changes whenever another connection has committed.
qint64 currentDataVersion(Database& db) {
    Statement data = db.prepare(QStringLiteral("PRAGMA data_version"));
    return data.step() ? data.integer(0) : -1;
}

// What tells whether rows read earlier are still what the tables hold: commits of other
// connections, schema changes, and this connection's own changes.
Versions versionsOf(Database& db) {
    Versions v;
    v.data = currentDataVersion(db);
    Statement schema = db.prepare(QStringLiteral("PRAGMA schema_version"));
    if (schema.step())
        v.schema = schema.integer(0);
    v.own = db.totalChanges();
    return v;
}

} // namespace

bool AnnotationPainter::load(Database& db, const Page& page) {
    // Every paint asks the database afresh; only when it reports no change at all since the
    // last reading of this page are the rows read then used again.
    const Versions now = versionsOf(db);
    if (rows_.valid && rows_.db == &db && rows_.bookId == page.bookId && rows_.userId == page.userId &&
        rows_.pageIndex == page.pageIndex && rows_.dataVersion == now.data &&
        rows_.schemaVersion == now.schema && rows_.ownChanges == now.own)
        return true;

    rows_ = PageRows{};
    // The version is taken before the rows are read, so rows never count as newer than they are.
    rows_.dataVersion = now.data;
    // Both tables are read in one snapshot: a sync replacing the book's rows in between would
    // otherwise pair the old highlights with the new notes.
    // (A caller already inside a transaction has its snapshot; SQLite does not nest them.)
    std::optional<Transaction> snapshot;
    if (!db.inTransaction())
        snapshot.emplace(db, false);
    // Each table is read on its own, so the rows of one still show when the other cannot be read.
    bool ok = true;
    try {
        rows_.rects = selectPageRectangles(db, page.bookId, page.userId, page.pageIndex);
    } catch (const DbError& e) {
        qCWarning(lcAnnotations) << "reading the page's highlights failed:" << e.what();
        ok = false;
    }
    try {
        for (CommentRow& row : selectPageComments(db, page.bookId, page.userId, page.pageIndex)) {
            Note note;
            note.color = StringToColor(row.fontColor);
            note.styleBits = int(TextToFontStyle(row.fontStyle).toInt());
            note.row = std::move(row);
            rows_.notes.push_back(std::move(note));
        }
    } catch (const DbError& e) {
        qCWarning(lcAnnotations) << "reading the page's notes failed:" << e.what();
        ok = false;
    }
    if (snapshot)
        snapshot->commit();
    if (ok) {
        rows_.valid = true;
        rows_.db = &db;
        rows_.bookId = page.bookId;
        rows_.userId = page.userId;
        rows_.pageIndex = page.pageIndex;
        rows_.schemaVersion = now.schema;
        rows_.ownChanges = now.own;
    }
    return ok;
}

void AnnotationPainter::prepareNote(Note& note, int height) {
    if (note.height == height && note.laid)
        return;
    note.height = height;
    note.font = cellFont(note.row.fontName, note.styleBits, height);
    const QString text = oneLine(note.row.text);
    note.laid = std::make_shared<LaidOutText>();
    note.laid->text.setText(text);
    note.laid->text.setTextFormat(Qt::PlainText);
    note.laid->text.setPerformanceHint(QStaticText::AggressiveCaching);
    note.laid->text.prepare(QTransform(), note.font);
    note.laid->width = QFontMetrics(note.font).horizontalAdvance(text);
}

void AnnotationPainter::drawHighlights(QPainter& p, const Page& page, Outcome& outcome,
                                       std::vector<MovedBox>& moved) {
    for (RectangleRow& row : rows_.rects) {
        if (!isUsablePageRect(row.page))
            continue;
        const AnnRect box = MapAnnotationRect(row.page, page.pageRect, row.box);
        if (row.type == 0) {
            drawHighlight(p, box);
            ++outcome.highlightsDrawn;
        }
        if (changed(row.box, row.page, box, page.pageRect))
            moved.push_back({row.id, box});
    }
}

void AnnotationPainter::drawNotes(QPainter& p, const Page& page, Outcome& outcome,
                                  std::vector<MovedBox>& moved) {
    const QFont* currentFont = nullptr;
    for (Note& note : rows_.notes) {
        const CommentRow& row = note.row;
        if (!isUsablePageRect(row.page))
            continue;
        const AnnRect box = MapAnnotationRect(row.page, page.pageRect, row.box);
        if (changed(row.box, row.page, box, page.pageRect))
            moved.push_back({row.id, box});

        if (!note.color) {
            fail(QStringLiteral("color|") + row.fontColor, paintColorFailureText(row.fontColor));
            continue;
        }
        const int height = box.bottom - box.top - 2;
        prepareNote(note, height);
        if (!currentFont || !(*currentFont == note.font)) {
            p.setFont(note.font);
            currentFont = &note.font;
        }
        const QColor color = toQColor(*note.color);
        p.setPen(color);
        // Laid out text is placed by its top left corner: the top of the character cell.
        p.drawStaticText(QPoint(box.left, box.top), note.laid->text);
        // A one-pixel frame whose right and bottom edges are exclusive, one pixel inside.
        fillFrame(p, AnnRect{box.left, box.top, box.left + note.laid->width + 2 - 1, box.top + height - 1}, 1,
                  QColor(0, 0, 255));
        outcome.lastNoteFont = note.font;
        outcome.lastNoteColor = color;
        ++outcome.notesDrawn;
    }
}

bool AnnotationPainter::storeMovedBoxes(Database& db, const Page& page, const std::vector<MovedBox>& rects,
                                        const std::vector<MovedBox>& notes, Outcome& outcome) {
    try {
        Transaction t(db);
        // Rows committed by another connection since the reading (a sync's replace) may have
        // taken the keys of the rows drawn: writing back by key would then bend the new rows.
        // The next paint reads them afresh and writes back then.
        if (currentDataVersion(db) != rows_.dataVersion)
            throw StaleRows();
        writeBack(db, kUpdateRectangleSql, rects, page.pageRect);
        writeBack(db, kUpdateCommentSql, notes, page.pageRect);
        t.commit();
        outcome.rowsWritten = int(rects.size() + notes.size());
        // The rows now hold what was just written; the next paint of an unchanged database
        // starts from there.
        auto apply = [&](auto& list, const std::vector<MovedBox>& changes, auto rowOf) {
            size_t k = 0;
            for (auto& item : list)
                if (k < changes.size() && rowOf(item).id == changes[k].id) {
                    rowOf(item).box = changes[k].box;
                    rowOf(item).page = page.pageRect;
                    ++k;
                }
        };
        apply(rows_.rects, rects, [](RectangleRow& r) -> RectangleRow& { return r; });
        apply(rows_.notes, notes, [](Note& n) -> CommentRow& { return n.row; });
        if (rows_.valid)
            rows_.ownChanges = db.totalChanges();
    } catch (const StaleRows&) {
        rows_ = PageRows{};
    } catch (const DbError& e) {
        qCWarning(lcAnnotations) << "storing the page's moved annotations failed:" << e.what();
        rows_ = PageRows{};
        return false;
    }
    return true;
}

AnnotationPainter::Outcome AnnotationPainter::paint(QPainter& p, Database& db, const Page& page) {
    Outcome outcome;
    // A view without a usable page rectangle would collapse every box of the page to one point.
    if (!isUsablePageRect(page.pageRect))
        return outcome;

    bool dbFailed = false;
    try {
        dbFailed = !load(db, page);
    } catch (const DbError& e) {
        qCWarning(lcAnnotations) << "reading the page's annotations failed:" << e.what();
        rows_ = PageRows{};
        dbFailed = true;
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    std::vector<MovedBox> movedRects, movedNotes;
    drawHighlights(p, page, outcome, movedRects);
    drawNotes(p, page, outcome, movedNotes);
    p.restore();

    if ((!movedRects.empty() || !movedNotes.empty()) &&
        !storeMovedBoxes(db, page, movedRects, movedNotes, outcome))
        dbFailed = true;
    if (dbFailed)
        fail(QStringLiteral("db"), paintDatabaseFailureText());
    else
        reported_.remove(QStringLiteral("db")); // working again: a later outage is news worth reporting
    return outcome;
}

} // namespace annot
