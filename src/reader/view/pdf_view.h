#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPdfDocument>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "view/first_page.h"
#include "view/page_geometry.h"

// Complete: the paint hook's signal carries a QPainter pointer, which Qt's meta types need whole.
#include <QPainter>

namespace poppler {
class document;
}

namespace view {

struct PageTextLayout;
class PagePrefetcher;
class PageClearance;

// The page view of a book: shows one page of a PDF at a time (the current page) over QPdfDocument.
//
// Geometry: everything in "viewport pixels" is in the coordinates of viewport(), the area inside
// the scroll bars, which is also where the mouse signals report their points. The page is centred
// when it is smaller than the viewport and scrolls when it is larger.
//
// Painting order of every paint: background, page, text selection, search highlights, then the
// paintPage() hook, then the transient overlay. Without a loaded document only the background is
// painted and neither the hook nor the overlay runs.
//
// Keys (while the view has the focus): PageDown/PageUp and Down/Up scroll and, at the end of the
// scroll, move to the next page (shown from its top) or the previous page (shown from its bottom);
// Right/Left scroll sideways and page the same way; Home/End show the first/last page. The wheel
// scrolls, and one notch against the top or bottom end pages. A change of scale or size keeps the
// page point at the top left of the viewport where it is (the line being read stays at the top).
//
// Rendering: a page is rendered once per (page, size in pixels, device pixel ratio) into an image
// that every later paint reuses, so scrolling and hook drawing cost no rendering. The images of a
// few pages around the current one are kept, and once the current page has been painted the pages
// after and before it are rendered ahead on a thread of the view's own, with their text, so that
// paging to them paints at once. A change of document drops them all, a change of scale or size
// drops those whose size it changes, and a hidden view (a tab behind another) keeps only its
// current page until it shows again.
//
// Text (selection and search highlights) comes from one reading of each page's text with the
// place of every character, kept with the page.
//
// Hostile pages: the view renders a page and reads its text only after a child process has done
// both in bounded time (PageClearance), for the current page and those around it, so a page that
// makes the PDF libraries loop or blow up never holds the window, the thread rendering ahead or
// the closing of the view. A paint waits about a second at most for the current page's clearance;
// until it comes the page shows that it is being prepared, and a page that failed it says so.
class PdfView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageChanged)
    Q_PROPERTY(ScaleMode scaleMode READ scaleMode WRITE setScaleMode)
    Q_PROPERTY(int zoomPercentage READ zoomPercentage WRITE setZoomPercentage)
    Q_PROPERTY(bool allowUserTextSelection READ allowUserTextSelection WRITE setAllowUserTextSelection)
    Q_PROPERTY(bool selectionSuspended READ selectionSuspended WRITE setSelectionSuspended)

public:
    enum ScaleMode {
        smFitAuto,  // the whole page fits the viewport
        smFitWidth, // the page's width fills the viewport (less the vertical scroll bar when the
                    // page is then taller than the viewport)
        smZoom,     // ZoomPercentage of the printed size: points * logicalDpiX() / 72 at 100 %
    };
    Q_ENUM(ScaleMode)

    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 400;

    struct LoadResult {
        bool ok = false;
        QPdfDocument::Error error = QPdfDocument::Error::None;
        QString message; // why it failed, in English, for logs; empty on success
        explicit operator bool() const { return ok; }
    };

    explicit PdfView(QWidget* parent = nullptr);
    ~PdfView() override;

    // Loads a PDF file synchronously. The file is one that passed the book check (checkBook), which
    // has opened it, counted its pages and rendered its first page in a bounded child. On success the view
    // shows page 0 at the top; on failure the view is empty (no document, page 0). Neither emits
    // pageChanged(). Selection and the overlay are dropped; the search text set by HightlightText() is kept
    // and applied to the new file.
    LoadResult loadFromFile(const QString& path);
    bool hasDocument() const;
    QString fileName() const { return fileName_; }  // the loaded file, empty when none
    QPdfDocument* document() const { return doc_; } // for the GUI thread only
    int pageCount() const;                          // 0 without a document
    QSizeF pageSizePoints(int page) const;          // empty size for a page that does not exist

    // 0-based page shown. Setting clamps into the document (below 0: first page, beyond the
    // end: last page) and emits pageChanged() only when the page really changes; without a
    // document the index stays 0 and nothing is emitted. A new page shows its top.
    int pageIndex() const { return page_; }
    void setPageIndex(int page);

    ScaleMode scaleMode() const { return scaleMode_; }
    void setScaleMode(ScaleMode mode);
    // Kept in every mode but applied only in smZoom; clamped to [kMinZoom, kMaxZoom].
    int zoomPercentage() const { return zoom_; }
    void setZoomPercentage(int percent);

    // When on, a left press and drag selects text of the page. Ctrl+C (Ctrl alone) copies the
    // selection to the clipboard only while this is on. Switching it off keeps the current
    // selection. A left press gives the view the keyboard focus whether this is on or not.
    // A drag selects from the text position nearest to the press to the one nearest to the mouse,
    // so it may start in the margin or end past the end of a line.
    bool allowUserTextSelection() const { return allowSelection_; }
    void setAllowUserTextSelection(bool allow);
    // While on, a left press and drag select nothing and leave the current selection as it is,
    // whatever allowUserTextSelection() says, which keeps its value; for drags that draw on the
    // page. Ctrl+C still copies the current selection while selection is allowed. Switching it on
    // during a drag ends that drag's selecting.
    bool selectionSuspended() const { return selectionSuspended_; }
    void setSelectionSuspended(bool suspended);
    QString selectedText() const { return selText_; } // text as the PDF gives it (lines CR LF)
    void clearSelection();

    // The rectangle the current page is drawn in, in viewport pixels; it moves with scrolling and
    // changes with the scale. Empty without a document.
    QRect GetPageRect() const;

    // Highlights every match of `text` on whatever page is shown, now and after later page changes,
    // until called with an empty text. Matching ignores case unless `matchCase`; with `wholeWord`
    // a match must not be preceded or followed by a letter or digit.
    void HightlightText(const QString& text, bool matchCase, bool wholeWord);
    QString highlightedText() const { return hlText_; }
    QList<QRect> highlightBoxes() const; // the current highlights in viewport pixels

    // A drawing shown on top of the page until the view's content next changes, as if drawn
    // straight onto the screen: it goes over the view as last painted (a paint that only shows
    // or replaces the overlay reuses that picture and does not run the paintPage() hook again),
    // stays through repaints the window system asks for (a window uncovered), and is dropped -
    // never painted again - as soon as any of these happens: the page changes, the view scrolls, the scale or
    // zoom changes, the view is resized, the selection or the highlights change, a document is loaded,
    // refresh() or repaintNow() is called, or another overlay replaces it. Setting an overlay schedules a
    // repaint, so a caller that sets a new overlay on every mouse move gets a band that follows
    // the mouse; an overlay set right after saving something stays until the next real change.
    // The painter is in viewport pixels and unclipped; the function must not touch the view.
    void setTransientOverlay(std::function<void(QPainter&)> draw);
    void clearTransientOverlay();
    bool hasTransientOverlay() const { return bool(overlay_); }

    // Repaints that also drop the transient overlay: refresh() schedules the paint, repaintNow()
    // paints before it returns. Use these when what the paintPage() hook draws has changed. Both
    // do nothing when called from inside a paint (from the hook), which would repaint for ever.
    void refresh();
    void repaintNow();

    // Number of page images rendered for what the view showed since construction: rendered on the
    // GUI thread, or rendered ahead and then shown (counted once, when first shown). Pages rendered
    // ahead and never shown count only in prefetchCount(); waitedRenderCount() counts the renders
    // made on the GUI thread, while the user waited. For tests and benchmarks.
    int renderCount() const { return renderCount_; }
    int waitedRenderCount() const { return waitedRenderCount_; }
    int prefetchCount() const;
    // Whether the image of `page` at the current scale and size is kept, ready to paint.
    bool hasPageImage(int page) const;
    // Whether the pages wanted ahead are all made and taken in, or none is wanted.
    bool isPrefetchIdle() const;

    enum class PageReadiness {
        Checking,     // its clearance has not come back yet: a placeholder is shown
        Ready,        // rendered and read as any page
        Unrenderable, // it made the PDF libraries overrun: a message is shown in its place
    };
    PageReadiness pageReadiness(int page) const;
    qint64 clearanceChildPid() const; // the child clearing pages now, or 0; for tests

Q_SIGNALS:
    void pageChanged(int pageIndex);
    // Emitted inside paintEvent after the page, the selection and the highlights are drawn, with
    // the painter of that paint (viewport pixels) and GetPageRect(). Connect with a direct
    // connection only: the painter is gone when the paint returns. The painter's state is
    // restored after the hook, so the hook may change pens, clipping and transforms freely.
    void paintPage(QPainter* painter, QRect pageRect);
    // The view's own mouse and key events, after its own handling (focus, selection, paging).
    // Points are in viewport pixels; moves are reported with or without a button held.
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // A key released while the view has the focus; auto-repeat releases are not reported.
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintFrame(QSize pixels, qreal dpr); // page, selection, highlights and the hook into frame_
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct PageImage {
        QImage image; // null when the page could not be rendered
        QSize pixels;
        qreal dpr = 0;
        bool shown = false;
    };
    enum class ScrollTo { Keep, Top, Bottom };

    void resetDocumentState();
    void showFirstPageWhileLoading();
    void goToPage(int page, ScrollTo where);
    bool updateLayout(bool keepTop); // true when the page's size or place may have changed
    LayoutSpec currentSpec() const;
    QSizeF pagePoints(int page) const; // kept per page: Qt Pdf answers only between renders
    bool imageFits(int page, const PageImage& image) const;
    void dropStaleImages();
    void contentChanged();          // drops the overlay and schedules a paint
    const QImage* ensureRendered(); // null while the page may not be rendered
    bool mayRender(int page) const;
    bool mayReadText(int page) const;
    void awaitClearance(int page) const; // until the page is known or about a second has passed, once a page
    QList<int> pagesToClear() const;
    void clearanceChanged();
    void paintPlaceholder(QPainter& painter, QRect pageRect) const;
    const PageTextLayout* textLayout(int page) const;
    void openTextReader() const;
    const QList<QRectF>& highlightsOf(int page) const;
    void takePrefetched() const;
    void prefetchAround();
    QList<int> pagesToKeep() const;
    void updateSelection(QPointF viewportPos);
    void setSelection(const QString& text, const QList<QRectF>& boxesPt);
    void scrollOrPage(Qt::Orientation orientation, int delta);
    QPointF toPagePoint(QPointF viewportPos) const;
    QRectF toViewport(const QRectF& pointsRect) const;
    bool pageBy(int delta, ScrollTo where); // false at either end of the document

    QPdfDocument* doc_ = nullptr;
    QString fileName_;
    bool loaded_ = false;
    int page_ = 0;
    ScaleMode scaleMode_ = smZoom;
    int zoom_ = 100;
    QSize pagePixels_;     // size of the page in viewport pixels at the current scale
    QSize layoutViewport_; // the viewport size the page was laid out for

    LayoutSpec spec_; // what the current layout was made for
    mutable QHash<int, QSizeF> pagePoints_;

    // Page images and text layouts kept around the current page, and the highlight boxes
    // (page points) found in each page's layout for the current search text.
    mutable QHash<int, PageImage> images_;
    mutable QHash<int, std::shared_ptr<const PageTextLayout>> texts_;
    mutable QHash<int, QList<QRectF>> hlBoxes_;
    mutable std::unique_ptr<poppler::document> textDoc_; // the GUI thread's text reader
    mutable bool textDocTried_ = false;
    std::unique_ptr<PagePrefetcher> prefetcher_;
    std::unique_ptr<PageClearance> clearance_;
    bool placeholderShown_ = false;
    // The page whose clearance a paint or a text lookup has already waited for: later ones do not wait
    // again (the view repaints when the answer comes), so a slow answer costs the window one wait.
    mutable int clearanceWaited_ = -1;
    std::atomic<int> clearanceNews_{0}; // pages known to the clearance, not yet seen by the view
    FirstPage firstPage_;               // shown while the book loads
    quint64 documentGeneration_ = 0;
    QTimer prefetchTimer_;
    int renderCount_ = 0;
    int waitedRenderCount_ = 0;

    bool allowSelection_ = false;
    bool selectionSuspended_ = false;
    bool selecting_ = false;
    int selAnchor_ = 0; // text position where the drag started
    QString selText_;
    QList<QRectF> selBoxesPt_; // page points, top-left origin

    QString hlText_;
    bool hlMatchCase_ = false;
    bool hlWholeWord_ = false;

    std::function<void(QPainter&)> overlay_;
    bool painting_ = false;
    // The viewport as last painted, before the overlay; a paint that changes no content reuses it.
    QImage frame_;
    bool frameDirty_ = true;
    bool inLayout_ = false;
    int wheelAtEdge_ = 0; // wheel delta collected against an end of the scroll range
};

} // namespace view
