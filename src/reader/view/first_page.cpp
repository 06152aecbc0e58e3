/*
 * Renders page one of a PDF with poppler into an image sized from the page geometry and the device
 * pixel ratio, and places it in the viewport. No pages, a non-portrait page, an empty crop box or
 * target, or a render of the wrong size each give an empty FirstPage.
 */
#include "view/first_page.h"

#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <memory>

namespace view {

FirstPage renderFirstPage(poppler::document& doc, const LayoutSpec& spec, qreal dpr) {
    if (doc.pages() < 1)
        return {};
    const std::unique_ptr<poppler::page> page(doc.create_page(0));
    if (!page || page->orientation() != poppler::page::portrait)
        return {};
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const QSizeF points(box.width(), box.height());
    if (!(points.width() > 0 && points.height() > 0))
        return {};
    const PageGeometry g = computePageGeometry(points, spec);
    // Logical pixels are scaled by dpr and rounded up: 600.4 × 1.5 = 900.6 gives 901.
    const QSize target(int(std::ceil(g.pagePixels.width() * dpr)),
                       int(std::ceil(g.pagePixels.height() * dpr)));
    if (target.isEmpty())
        return {};
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image rendered =
        renderer.render_page(page.get(), 72.0 * target.width() / points.width(),
                             72.0 * target.height() / points.height(), 0, 0, target.width(), target.height());
    if (!rendered.is_valid() || rendered.width() != target.width() || rendered.height() != target.height())
        return {};
    FirstPage first;
    // The paper is white, so the image is opaque; copied, since the renderer's buffer goes here.
    first.image = QImage(reinterpret_cast<const uchar*>(rendered.const_data()), rendered.width(),
                         rendered.height(), rendered.bytes_per_row(), QImage::Format_RGB32)
                      .copy();
    first.image.setDevicePixelRatio(dpr);
    const QSize vp = g.viewport;
    const QSize px = g.pagePixels;
    // On each axis the page is centred where it fits, else pinned at 0. A viewport 1000 wide and a
    // page 800 wide put it at x 100.
    first.pageRect = QRect(QPoint(px.width() <= vp.width() ? (vp.width() - px.width()) / 2 : 0,
                                  px.height() <= vp.height() ? (vp.height() - px.height()) / 2 : 0),
                           px);
    return first;
}

} // namespace view
