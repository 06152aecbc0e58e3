#include "view/pdf_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "view/text_match.h"

namespace view {

namespace {

const QColor kBackground(128, 128, 128);
const QColor kSelectionFill(0, 110, 255, 80);
const QColor kHighlightFill(255, 200, 0, 110);
constexpr int kLineStep = 20;    // pixels per arrow key or scroll-bar arrow
constexpr int kWheelNotch = 120; // angle delta of one wheel notch

QString describe(QPdfDocument::Error error) {
    switch (error) {
    case QPdfDocument::Error::None:
        return {};
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("file not found or not readable");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("not a PDF file, or a damaged one");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("the document is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("the document uses an unsupported security scheme");
    case QPdfDocument::Error::DataNotYetAvailable:
        return QStringLiteral("the document data is not available yet");
    case QPdfDocument::Error::Unknown:
        break;
    }
    return QStringLiteral("unknown error while opening the document");
}

QList<QRectF> boxesOf(const QPdfSelection& selection) {
    QList<QRectF> boxes;
    if (!selection.isValid())
        return boxes;
    for (const QPolygonF& polygon : selection.bounds())
        boxes.append(polygon.boundingRect());
    return mergeLineBoxes(boxes);
}

} // namespace

PdfView::PdfView(QWidget* parent) : QAbstractScrollArea(parent), doc_(new QPdfDocument(this)) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The right button's menu is the reader's copy menu, shown from mousePressed; the view shows
    // no context menu of its own and passes none on to the widgets around it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
}

PdfView::~PdfView() = default;

PdfView::LoadResult PdfView::loadFromFile(const QString& path) {
    resetDocumentState();
    LoadResult result;
    const QPdfDocument::Error error = doc_->load(path);
    if (error != QPdfDocument::Error::None || doc_->status() != QPdfDocument::Status::Ready) {
        result.error = error == QPdfDocument::Error::None ? QPdfDocument::Error::Unknown : error;
        result.message = describe(result.error);
    } else if (doc_->pageCount() <= 0) {
        result.error = QPdfDocument::Error::InvalidFileFormat;
        result.message = QStringLiteral("the document has no pages");
    } else {
        result.ok = true;
    }
    if (!result.ok) {
        doc_->close();
    } else {
        loaded_ = true;
        fileName_ = path;
    }
    updateLayout(false);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    contentChanged();
    return result;
}

void PdfView::resetDocumentState() {
    doc_->close();
    loaded_ = false;
    fileName_.clear();
    page_ = 0;
    pagePixels_ = {};
    pageImage_ = {};
    imagePage_ = -1;
    selecting_ = false;
    selText_.clear();
    selBoxesPt_.clear();
    hlValid_ = false;
    overlay_ = nullptr;
}

bool PdfView::hasDocument() const {
    return loaded_;
}

int PdfView::pageCount() const {
    return loaded_ ? doc_->pageCount() : 0;
}

QSizeF PdfView::pageSizePoints(int page) const {
    if (!loaded_ || page < 0 || page >= doc_->pageCount())
        return {};
    return doc_->pagePointSize(page);
}

void PdfView::setPageIndex(int page) {
    goToPage(page, ScrollTo::Top);
}

void PdfView::goToPage(int page, ScrollTo where) {
    if (!loaded_)
        return;
    page = std::clamp(page, 0, doc_->pageCount() - 1);
    if (page == page_)
        return;
    page_ = page;
    selecting_ = false;
    selText_.clear();
    selBoxesPt_.clear();
    hlValid_ = false;
    wheelAtEdge_ = 0;
    updateLayout(false);
    if (where == ScrollTo::Top)
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    else if (where == ScrollTo::Bottom)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    contentChanged();
    emit pageChanged(page_);
}

bool PdfView::pageBy(int delta, ScrollTo where) {
    const int target = page_ + delta;
    if (!loaded_ || target < 0 || target >= doc_->pageCount())
        return false;
    goToPage(target, where);
    return true;
}

void PdfView::setScaleMode(ScaleMode mode) {
    if (mode == scaleMode_)
        return;
    scaleMode_ = mode;
    updateLayout(true);
    contentChanged();
}

void PdfView::setZoomPercentage(int percent) {
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == zoom_)
        return;
    zoom_ = percent;
    if (scaleMode_ == smZoom) {
        updateLayout(true);
        contentChanged();
    }
}

void PdfView::setAllowUserTextSelection(bool allow) {
    allowSelection_ = allow;
    if (!allow)
        selecting_ = false;
    viewport()->setCursor(allow ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void PdfView::clearSelection() {
    selecting_ = false;
    setSelection({}, {});
}

void PdfView::setSelection(const QString& text, const QList<QRectF>& boxesPt) {
    if (text == selText_ && boxesPt == selBoxesPt_)
        return;
    selText_ = text;
    selBoxesPt_ = boxesPt;
    contentChanged();
}

void PdfView::updateSelection(QPointF viewportPos) {
    const QPdfSelection selection = doc_->getSelection(page_, selStartPt_, toPagePoint(viewportPos));
    setSelection(selection.isValid() ? selection.text() : QString(), boxesOf(selection));
}

// The viewport size is worked out here rather than read from the viewport: QAbstractScrollArea
// shows or hides its bars by a queued call after a range change, so the viewport keeps its old
// size until the event loop runs, and GetPageRect() must be right at once.
bool PdfView::updateLayout(bool keepCentre) {
    if (inLayout_)
        return false;
    inLayout_ = true;
    QScrollBar* hbar = horizontalScrollBar();
    QScrollBar* vbar = verticalScrollBar();
    if (!loaded_) {
        pagePixels_ = {};
        layoutViewport_ = {};
        hbar->setRange(0, 0);
        vbar->setRange(0, 0);
        inLayout_ = false;
        return false;
    }

    // Where the middle of the viewport lies on the page, as a fraction, to keep it there.
    const QSize oldVp = layoutViewport_;
    const double fx =
        pagePixels_.width() > 0 ? (hbar->value() + oldVp.width() / 2.0) / pagePixels_.width() : 0.5;
    const double fy =
        pagePixels_.height() > 0 ? (vbar->value() + oldVp.height() / 2.0) / pagePixels_.height() : 0.0;

    const QSizeF pt = doc_->pagePointSize(page_);
    const QSize area = maximumViewportSize();
    // QAbstractScrollArea lays its bars out by their size hints.
    const int vsb = vbar->sizeHint().width();
    const int hsb = hbar->sizeHint().height();
    const double ptW = std::max(pt.width(), 1.0);
    const double ptH = std::max(pt.height(), 1.0);

    double scale = 1.0; // viewport pixels per point
    switch (scaleMode_) {
    case smFitAuto:
        scale = std::min(area.width() / ptW, area.height() / ptH);
        break;
    case smFitWidth:
        scale = area.width() / ptW;
        if (std::floor(ptH * scale + 0.5) > area.height())
            scale = (area.width() - vsb) / ptW;
        break;
    case smZoom:
        scale = zoom_ / 100.0 * logicalDpiX() / 72.0;
        break;
    }
    const QSize px(std::max(1, int(std::floor(ptW * scale + 0.5))),
                   std::max(1, int(std::floor(ptH * scale + 0.5))));

    bool needH = px.width() > area.width();
    bool needV = px.height() > area.height();
    if (needH && !needV)
        needV = px.height() > area.height() - hsb;
    if (needV && !needH)
        needH = px.width() > area.width() - vsb;
    const QSize vp(area.width() - (needV ? vsb : 0), area.height() - (needH ? hsb : 0));

    const bool changed = px != pagePixels_ || vp != layoutViewport_;
    pagePixels_ = px;
    layoutViewport_ = vp;
    hbar->setRange(0, std::max(0, px.width() - vp.width()));
    hbar->setPageStep(std::max(1, vp.width()));
    vbar->setRange(0, std::max(0, px.height() - vp.height()));
    vbar->setPageStep(std::max(1, vp.height()));
    if (keepCentre && changed) {
        hbar->setValue(int(std::lround(fx * px.width() - vp.width() / 2.0)));
        vbar->setValue(int(std::lround(fy * px.height() - vp.height() / 2.0)));
    }
    inLayout_ = false;
    return changed;
}

QRect PdfView::GetPageRect() const {
    if (!loaded_ || pagePixels_.isEmpty())
        return {};
    const QSize vp = layoutViewport_;
    const int x = pagePixels_.width() <= vp.width() ? (vp.width() - pagePixels_.width()) / 2
                                                    : -horizontalScrollBar()->value();
    const int y = pagePixels_.height() <= vp.height() ? (vp.height() - pagePixels_.height()) / 2
                                                      : -verticalScrollBar()->value();
    return QRect(QPoint(x, y), pagePixels_);
}

QPointF PdfView::toPagePoint(QPointF viewportPos) const {
    const QRect pr = GetPageRect();
    const QSizeF pt = doc_->pagePointSize(page_);
    if (pr.isEmpty())
        return {};
    return QPointF((viewportPos.x() - pr.x()) * pt.width() / pr.width(),
                   (viewportPos.y() - pr.y()) * pt.height() / pr.height());
}

QRectF PdfView::toViewport(const QRectF& r) const {
    const QRect pr = GetPageRect();
    const QSizeF pt = doc_->pagePointSize(page_);
    if (pr.isEmpty() || pt.isEmpty())
        return {};
    const double sx = pr.width() / pt.width();
    const double sy = pr.height() / pt.height();
    return QRectF(pr.x() + r.x() * sx, pr.y() + r.y() * sy, r.width() * sx, r.height() * sy);
}

void PdfView::HightlightText(const QString& text, bool matchCase, bool wholeWord) {
    hlText_ = text;
    hlMatchCase_ = matchCase;
    hlWholeWord_ = wholeWord;
    hlValid_ = false;
    contentChanged();
}

void PdfView::ensureHighlights() const {
    if (hlValid_)
        return;
    hlValid_ = true;
    hlBoxesPt_.clear();
    if (!loaded_ || hlText_.isEmpty())
        return;
    // Positions in the page's text are the character indexes that getSelectionAtIndex takes.
    const QString pageText = doc_->getAllText(page_).text();
    for (const TextMatch& m : findTextMatches(pageText, hlText_, hlMatchCase_, hlWholeWord_))
        hlBoxesPt_.append(boxesOf(doc_->getSelectionAtIndex(page_, m.start, m.length)));
}

QList<QRect> PdfView::highlightBoxes() const {
    ensureHighlights();
    QList<QRect> boxes;
    for (const QRectF& r : hlBoxesPt_)
        boxes.append(toViewport(r).toAlignedRect());
    return boxes;
}

void PdfView::setTransientOverlay(std::function<void(QPainter&)> draw) {
    overlay_ = std::move(draw);
    viewport()->update();
}

void PdfView::clearTransientOverlay() {
    if (!overlay_)
        return;
    overlay_ = nullptr;
    viewport()->update();
}

void PdfView::contentChanged() {
    overlay_ = nullptr;
    frameDirty_ = true;
    viewport()->update();
}

void PdfView::refresh() {
    if (!painting_)
        contentChanged();
}

void PdfView::repaintNow() {
    if (painting_)
        return;
    overlay_ = nullptr;
    frameDirty_ = true;
    viewport()->repaint();
}

void PdfView::ensureRendered() {
    const qreal dpr = viewport()->devicePixelRatioF();
    if (imagePage_ == page_ && imagePixels_ == pagePixels_ && imageDpr_ == dpr)
        return;
    const QSize target(int(std::ceil(pagePixels_.width() * dpr)), int(std::ceil(pagePixels_.height() * dpr)));
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    pageImage_ = doc_->render(page_, target, options);
    pageImage_.setDevicePixelRatio(dpr);
    ++renderCount_;
    // Kept even when rendering failed, so a broken page is not rendered again on every paint.
    imagePage_ = page_;
    imagePixels_ = pagePixels_;
    imageDpr_ = dpr;
}

void PdfView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    if (!loaded_) {
        painter.fillRect(viewport()->rect(), kBackground);
        return;
    }
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize framePixels(int(std::ceil(viewport()->width() * dpr)), int(std::ceil(viewport()->height() * dpr)));
    if (frameDirty_ || frame_.size() != framePixels || frame_.devicePixelRatio() != dpr) {
        paintFrame(framePixels, dpr);
        frameDirty_ = false;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Whole-pixel source rectangles keep this a plain copy (a fractional one takes the scaling path).
    for (const QRect& r : event->region())
        painter.drawImage(r.topLeft(), frame_,
                          QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize()));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (overlay_) {
        painting_ = true;
        painter.save();
        overlay_(painter);
        painter.restore();
        painting_ = false;
    }
}

void PdfView::paintFrame(QSize pixels, qreal dpr) {
    if (frame_.size() != pixels)
        frame_ = QImage(pixels, QImage::Format_RGB32); // opaque: copied, not blended, onto the screen
    frame_.setDevicePixelRatio(dpr);
    QPainter painter(&frame_);
    painter.fillRect(viewport()->rect(), kBackground);
    painting_ = true;
    ensureRendered();
    const QRect pageRect = GetPageRect();
    painter.fillRect(pageRect, Qt::white);
    if (!pageImage_.isNull())
        painter.drawImage(pageRect.topLeft(), pageImage_);
    for (const QRectF& r : std::as_const(selBoxesPt_))
        painter.fillRect(toViewport(r), kSelectionFill);
    ensureHighlights();
    for (const QRectF& r : std::as_const(hlBoxesPt_))
        painter.fillRect(toViewport(r), kHighlightFill);

    painter.save();
    emit paintPage(&painter, pageRect);
    painter.restore();
    painting_ = false;
}

void PdfView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport also resizes when the scroll bars catch up with a layout already made; that
    // is no change of content and keeps the overlay.
    if (updateLayout(true))
        contentChanged();
}

void PdfView::scrollContentsBy(int, int) {
    contentChanged();
}

void PdfView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        if (allowSelection_ && loaded_) {
            selecting_ = true;
            selStartPt_ = toPagePoint(pos);
            setSelection({}, {});
        }
    }
    event->accept();
    // Last, since a receiver may open a dialog or close the tab that holds this view.
    emit mousePressed(event->button(), event->modifiers(), pos);
}

void PdfView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (selecting_ && (event->buttons() & Qt::LeftButton))
        updateSelection(pos);
    event->accept();
    emit mouseMoved(event->buttons(), event->modifiers(), pos);
}

void PdfView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && selecting_) {
        updateSelection(pos);
        selecting_ = false;
    }
    event->accept();
    emit mouseReleased(event->button(), event->modifiers(), pos);
}

// Scrolls by delta pixels; at the end of the scroll range moves to the neighbouring page instead.
void PdfView::scrollOrPage(Qt::Orientation orientation, int delta) {
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    if (delta > 0 && bar->value() < bar->maximum())
        bar->setValue(bar->value() + delta);
    else if (delta < 0 && bar->value() > bar->minimum())
        bar->setValue(bar->value() + delta);
    else if (delta != 0 && orientation == Qt::Vertical)
        // Going back continues from the previous page's bottom, as reading upwards does.
        pageBy(delta > 0 ? 1 : -1, delta > 0 ? ScrollTo::Top : ScrollTo::Bottom);
    else if (delta != 0 && pageBy(delta > 0 ? 1 : -1, ScrollTo::Top))
        bar->setValue(delta > 0 ? bar->minimum() : bar->maximum());
}

void PdfView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_C && mods == Qt::ControlModifier) {
        if (allowSelection_ && !selText_.isEmpty())
            QGuiApplication::clipboard()->setText(selText_);
        event->accept();
        return;
    }
    if (!loaded_ || mods != Qt::NoModifier) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageDown:
        scrollOrPage(Qt::Vertical, verticalScrollBar()->pageStep());
        break;
    case Qt::Key_PageUp:
        scrollOrPage(Qt::Vertical, -verticalScrollBar()->pageStep());
        break;
    case Qt::Key_Down:
        scrollOrPage(Qt::Vertical, kLineStep);
        break;
    case Qt::Key_Up:
        scrollOrPage(Qt::Vertical, -kLineStep);
        break;
    case Qt::Key_Right:
        scrollOrPage(Qt::Horizontal, kLineStep);
        break;
    case Qt::Key_Left:
        scrollOrPage(Qt::Horizontal, -kLineStep);
        break;
    case Qt::Key_Home:
        goToPage(0, ScrollTo::Top);
        break;
    case Qt::Key_End:
        goToPage(pageCount() - 1, ScrollTo::Top);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PdfView::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        QAbstractScrollArea::keyReleaseEvent(event);
        return;
    }
    event->accept();
    emit keyReleased(event->key(), event->modifiers());
}

void PdfView::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    QScrollBar* vbar = verticalScrollBar();
    const bool down = dy < 0;
    const bool atEdge = down ? vbar->value() >= vbar->maximum() : vbar->value() <= vbar->minimum();
    if (!loaded_ || dy == 0 || !atEdge) {
        wheelAtEdge_ = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Touchpads send many small deltas: page only after a whole notch against the edge.
    if ((wheelAtEdge_ < 0) != down)
        wheelAtEdge_ = 0;
    wheelAtEdge_ += dy;
    if (std::abs(wheelAtEdge_) >= kWheelNotch) {
        wheelAtEdge_ = 0;
        pageBy(down ? 1 : -1, down ? ScrollTo::Top : ScrollTo::Bottom);
    }
    event->accept();
}

} // namespace view
