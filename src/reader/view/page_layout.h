#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

namespace poppler {
class document;
}

namespace view {

// The text of one page with the place of every character, read once per page and then used for
// both the search highlights and the user's selection without asking the PDF library again.
//
// `text` is the page's words in reading order: words of a line joined by a blank (or nothing when
// the PDF sets them edge to edge), lines joined by CR LF. `boxes` has one box per character of
// `text` in page points (origin top left); the blanks and line breaks put in between words have
// empty boxes.
struct PageTextLayout {
    struct Line {
        int start = 0; // first character in `text`
        int end = 0;   // one past the last character of the line (before its CR LF)
        QRectF rect;   // union of the line's character boxes
    };

    QString text;
    QList<QRectF> boxes;
    QList<Line> lines;

    bool isEmpty() const { return lines.isEmpty(); }

    // The position between two characters nearest to a page point, as a drag uses it: the line is
    // the one whose height holds the point (the nearest one sideways when several do), else the
    // nearest line above or below; left of a line's first character is its start, right of its last
    // character its end, and inside it the nearer side of the character under the point.
    int caretAt(QPointF pagePoint) const;

    // The boxes of the characters [start, end), joined into one box per run on a line.
    QList<QRectF> boxesOf(int start, int end) const;
};

// Reads the layout of page `page` (0-based) from a poppler document; empty when the page has no
// text or cannot be read. Safe to call on any thread for a document that thread alone uses.
PageTextLayout readPageTextLayout(poppler::document& doc, int page);

} // namespace view
