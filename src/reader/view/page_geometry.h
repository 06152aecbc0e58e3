#pragma once

#include <QSize>
#include <QSizeF>

namespace view {

enum class FitMode { Page, Width, Zoom };

// What fixes the size of a page on screen: the scale mode, the zoom, the space the scroll area
// offers (its viewport without scroll bars) and the scroll bars' thickness.
struct LayoutSpec {
    FitMode mode = FitMode::Zoom;
    int zoom = 100;
    double dpiX = 96; // logical dots per inch: 100 % is the printed size at this resolution
    QSize area;       // the viewport's size when no scroll bar shows
    int vsb = 0;      // width of the vertical bar
    int hsb = 0;      // height of the horizontal bar
    friend bool operator==(const LayoutSpec&, const LayoutSpec&) = default;
};

struct PageGeometry {
    QSize pagePixels; // the page's size in viewport pixels
    QSize viewport;   // the viewport once the scroll bars this page needs are shown
};

// The page's size and the viewport for a page of `points` (1/72 inch): the whole page in Page
// mode, its width filling the viewport in Width mode (less the vertical bar when the page is then
// taller than the viewport), `zoom` percent of the printed size in Zoom mode. Pure, so that a
// thread rendering ahead makes the very size the view will show.
PageGeometry computePageGeometry(QSizeF points, const LayoutSpec& spec);

} // namespace view
