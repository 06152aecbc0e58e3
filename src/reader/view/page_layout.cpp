#include "view/page_layout.h"

#include "view/text_match.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <algorithm>
#include <limits>

namespace view {

namespace {

QRectF toRect(const poppler::rectf& r) {
    return QRectF(r.x(), r.y(), r.width(), r.height());
}

// Distance from v to the interval [low, high]; 0 inside it.
double distanceTo(double v, double low, double high) {
    return v < low ? low - v : (v > high ? v - high : 0.0);
}

} // namespace

int PageTextLayout::caretAt(QPointF p) const {
    if (lines.isEmpty())
        return 0;
    int best = 0;
    double bestDy = std::numeric_limits<double>::max();
    double bestDx = std::numeric_limits<double>::max();
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF& r = lines[i].rect;
        const double dy = distanceTo(p.y(), r.top(), r.bottom());
        const double dx = distanceTo(p.x(), r.left(), r.right());
        if (dy < bestDy || (dy == bestDy && dx < bestDx)) {
            best = i;
            bestDy = dy;
            bestDx = dx;
        }
    }
    const Line& line = lines[best];
    for (int i = line.start; i < line.end; ++i) {
        const QRectF& box = boxes[i];
        if (!box.isEmpty() && p.x() < box.center().x())
            return i;
    }
    return line.end;
}

QList<QRectF> PageTextLayout::boxesOf(int start, int end) const {
    start = std::clamp(start, 0, int(boxes.size()));
    end = std::clamp(end, start, int(boxes.size()));
    return mergeLineBoxes(boxes.mid(start, end - start));
}

PageTextLayout readPageTextLayout(poppler::document& doc, int page) {
    PageTextLayout out;
    if (page < 0 || page >= doc.pages())
        return out;
    const std::unique_ptr<poppler::page> p(doc.create_page(page));
    if (!p)
        return out;
    const std::vector<poppler::text_box> words = p->text_list();

    PageTextLayout::Line line;
    QRectF previous;
    bool spaceAfterPrevious = false;
    auto append = [&out](QChar c, const QRectF& box) {
        out.text.append(c);
        out.boxes.append(box);
    };
    for (const poppler::text_box& word : words) {
        const poppler::ustring u = word.text();
        // ustring holds UTF-16 code units, which QString takes as they are.
        const QString s(reinterpret_cast<const QChar*>(u.data()), qsizetype(u.size()));
        const QRectF box = toRect(word.bbox());
        if (s.isEmpty() || box.isEmpty())
            continue;
        if (!out.text.isEmpty()) {
            // Words of one line follow each other to the right at about the same height; anything
            // else starts a new line (the next line, or the next column or block).
            const double middle = box.center().y();
            const bool sameLine = middle >= previous.top() && middle <= previous.bottom() &&
                                  box.left() >= previous.right() - 0.5 * previous.height();
            if (sameLine) {
                const double gap = box.left() - previous.right();
                if (spaceAfterPrevious || gap > 0.15 * std::min(box.height(), previous.height()))
                    append(QLatin1Char(' '), QRectF());
            } else {
                line.end = int(out.text.size());
                out.lines.append(line);
                append(QLatin1Char('\r'), QRectF());
                append(QLatin1Char('\n'), QRectF());
                line = {};
            }
        }
        if (line.rect.isNull())
            line.start = int(out.text.size());
        // One box per code point; a character outside the basic plane takes two QChars and its
        // box twice. A word whose boxes are missing shares its box out evenly.
        int codePoint = 0;
        const int codePoints = int(s.toUcs4().size());
        for (int i = 0; i < s.size(); ++i) {
            QRectF charBox = toRect(word.char_bbox(size_t(codePoint)));
            if (charBox.isEmpty()) {
                const double w = box.width() / std::max(1, codePoints);
                charBox = QRectF(box.left() + codePoint * w, box.top(), w, box.height());
            }
            append(s.at(i), charBox);
            if (!(s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()))
                ++codePoint;
        }
        line.rect = line.rect.isNull() ? box : line.rect.united(box);
        previous = box;
        spaceAfterPrevious = word.has_space_after();
    }
    if (!out.text.isEmpty()) {
        line.end = int(out.text.size());
        out.lines.append(line);
    }
    return out;
}

} // namespace view
