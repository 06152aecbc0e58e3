#include "annotations/annotation_painter.h"

#include "annotations/annotation_store.h"
#include "annotations/font_style.h"
#include "annotations/vcl_color.h"
#include "store/database.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace annot {

namespace {

struct WriteBack {
    qint64 id;
    AnnRect box;
};

bool changed(const AnnRect& storedBox, const AnnRect& storedPage, const AnnRect& box, const AnnRect& page) {
    return !(storedBox == box && storedPage == page);
}

void writeBack(Database& db, const char* sql, const std::vector<WriteBack>& rows, const AnnRect& page) {
    Statement st = db.prepare(QString::fromLatin1(sql));
    for (const WriteBack& row : rows) {
        st.reset();
        st.bind(0, row.box.left).bind(1, row.box.top).bind(2, row.box.right).bind(3, row.box.bottom);
        st.bind(4, page.left).bind(5, page.top).bind(6, page.right).bind(7, page.bottom);
        st.bind(8, row.id);
        st.exec();
    }
}

void drawHighlight(QPainter& p, const AnnRect& box) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawRect(box.outline());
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

AnnotationPainter::AnnotationPainter(std::function<void(const QString&)> report) : report_(std::move(report)) {}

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

AnnotationPainter::Outcome AnnotationPainter::paint(QPainter& p, Database& db, const Page& page) {
    Outcome outcome;
    // A view without a usable page rectangle would collapse every box of the page to one point.
    if (!isUsablePageRect(page.pageRect))
        return outcome;

    // Each table is read on its own, so the rows of one still show when the other cannot be read.
    bool dbFailed = false;
    std::vector<RectangleRow> rects;
    std::vector<CommentRow> notes;
    try {
        rects = selectPageRectangles(db, page.bookId, page.userId, page.pageIndex);
    } catch (const DbError&) {
        dbFailed = true;
    }
    try {
        notes = selectPageComments(db, page.bookId, page.userId, page.pageIndex);
    } catch (const DbError&) {
        dbFailed = true;
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);

    std::vector<WriteBack> rectChanges, noteChanges;
    for (const RectangleRow& row : rects) {
        if (!isUsablePageRect(row.page))
            continue;
        const AnnRect box = MapAnnotationRect(row.page, page.pageRect, row.box);
        if (row.type == 0) {
            drawHighlight(p, box);
            ++outcome.highlightsDrawn;
        }
        if (changed(row.box, row.page, box, page.pageRect))
            rectChanges.push_back({row.id, box});
    }

    for (const CommentRow& row : notes) {
        if (!isUsablePageRect(row.page))
            continue;
        const AnnRect box = MapAnnotationRect(row.page, page.pageRect, row.box);
        if (changed(row.box, row.page, box, page.pageRect))
            noteChanges.push_back({row.id, box});

        const std::optional<TColor> color = StringToColor(row.fontColor);
        if (!color) {
            fail(QStringLiteral("color|") + row.fontColor, paintColorFailureText(row.fontColor));
            continue;
        }
        const int height = box.bottom - box.top - 2;
        const QFont font = cellFont(row.fontName, int(TextToFontStyle(row.fontStyle).toInt()), height);
        const QString text = oneLine(row.text);
        const QFontMetrics fm(font);
        const int width = fm.horizontalAdvance(text);

        p.setBrush(Qt::NoBrush);
        p.setFont(font);
        p.setPen(toQColor(*color));
        p.drawText(QPoint(box.left, box.top + fm.ascent()), text);
        p.setPen(QPen(QColor(0, 0, 255), 1));
        p.drawRect(AnnRect{box.left, box.top, box.left + width + 2, box.top + height}.outline());
        outcome.lastNoteFont = font;
        outcome.lastNoteColor = toQColor(*color);
        ++outcome.notesDrawn;
    }
    p.restore();

    if (!rectChanges.empty() || !noteChanges.empty()) {
        try {
            Transaction t(db);
            writeBack(db, kUpdateRectangleSql, rectChanges, page.pageRect);
            writeBack(db, kUpdateCommentSql, noteChanges, page.pageRect);
            t.commit();
            outcome.rowsWritten = int(rectChanges.size() + noteChanges.size());
        } catch (const DbError&) {
            dbFailed = true;
        }
    }
    if (dbFailed)
        fail(QStringLiteral("db"), paintDatabaseFailureText());
    else
        reported_.remove(QStringLiteral("db")); // working again: a later outage is news worth reporting
    return outcome;
}

} // namespace annot
