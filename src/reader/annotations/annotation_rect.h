#pragma once

#include <QRect>
#include <QtGlobal>

namespace annot {

// A rectangle as the annotation rows keep it: edges, not a size, and never normalised, so a drag
// to the left or upwards keeps its right edge left of its left edge.
struct AnnRect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;

    qint64 width() const { return qint64(right) - left; }
    qint64 height() const { return qint64(bottom) - top; }
    bool operator==(const AnnRect&) const = default;

    // The page view's rectangles have an exclusive right and bottom edge, as the rows do.
    static AnnRect fromQRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    // The rectangle for QPainter::drawRect whose outline covers the pixels from the nearer corner up
    // to, not including, the farther one, whichever way round the corners were dragged.
    QRect outline() const {
        const qint32 l = qMin(left, right), t = qMin(top, bottom);
        return QRect(l, t, qMax(left, right) - l - 1, qMax(top, bottom) - t - 1);
    }
};

// Carries a stored box over from the page rectangle it was stored against onto the current one,
// in whole percents of the page's width and height. Extended precision and half-to-even rounding
// keep the result identical to the boxes other clients compute from the same rows.
// Both page rectangles must have a non-zero width and height (see isUsablePageRect).
AnnRect MapAnnotationRect(AnnRect storedPage, AnnRect currentPage, AnnRect storedBox);

// A page rectangle that boxes can be carried from or onto: without width or height every box
// would collapse to one point (or the percents would be a division by zero).
inline bool isUsablePageRect(const AnnRect& page) {
    return page.width() != 0 && page.height() != 0;
}

} // namespace annot
