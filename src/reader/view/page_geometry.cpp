/*
 * Turns a page size in points and a LayoutSpec into the page's pixel size and the viewport left
 * once that page's scroll bars are shown.
 */
#include "view/page_geometry.h"

#include <algorithm>
#include <cmath>

namespace view {

PageGeometry computePageGeometry(QSizeF points, const LayoutSpec& spec) {
    const QSize area = spec.area;
    const double ptW = std::max(points.width(), 1.0);
    const double ptH = std::max(points.height(), 1.0);

    double scale = 1.0; // viewport pixels per point
    switch (spec.mode) {
    case FitMode::Page:
        scale = std::min(area.width() / ptW, area.height() / ptH);
        break;
    case FitMode::Width:
        scale = area.width() / ptW;
        // Area 800×600 with a page of 612×792 pt: 800/612 makes it 1035 px tall, more than 600, so
        // the vertical bar shows and the width fits 800 − vsb.
        if (std::floor(ptH * scale + 0.5) > area.height())
            scale = (area.width() - spec.vsb) / ptW;
        break;
    case FitMode::Zoom:
        scale = spec.zoom / 100.0 * spec.dpiX / 72.0;
        break;
    }
    const QSize px(std::max(1, int(std::floor(ptW * scale + 0.5))),
                   std::max(1, int(std::floor(ptH * scale + 0.5))));

    bool needH = px.width() > area.width();
    bool needV = px.height() > area.height();
    // A bar shown for one direction takes room from the other, which may then need its own bar.
    if (needH && !needV)
        needV = px.height() > area.height() - spec.hsb;
    if (needV && !needH)
        needH = px.width() > area.width() - spec.vsb;
    return {px, QSize(area.width() - (needV ? spec.vsb : 0), area.height() - (needH ? spec.hsb : 0))};
}

} // namespace view
