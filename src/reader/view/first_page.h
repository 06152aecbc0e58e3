#pragma once

#include "view/page_geometry.h"

#include <QImage>
#include <QRect>

namespace poppler {
class document;
}

namespace view {

// The first page of a book drawn while Qt Pdf is still loading the book, which walks every page
// of it first: poppler opens a book of thousands of pages in a few milliseconds and renders its
// first page at once.
struct FirstPage {
    QImage image;   // device pixels, opaque
    QRect pageRect; // where the page goes in the viewport, as the loaded view will place it
    bool isNull() const { return image.isNull(); }
};

// Renders page 1 of `doc` at the size the view will show it with `spec`, placed as the view places
// a page scrolled to its top left. Null for a page turned on its side (its size differs between
// the libraries' readings) or one that does not render.
FirstPage renderFirstPage(poppler::document& doc, const LayoutSpec& spec, qreal dpr);

} // namespace view
