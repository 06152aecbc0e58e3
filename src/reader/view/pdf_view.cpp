#include "view/pdf_view.h"
#include "platform/poppler_messages.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <poppler-document.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <malloc.h>
#include <memory>

#include "view/page_clearance.h"
#include "view/page_layout.h"
#include "view/page_prefetcher.h"
#include "view/text_match.h"

namespace view {

namespace {

const QColor kBackground(128, 128, 128);
const QColor kSelectionFill(0, 110, 255, 80);
const QColor kHighlightFill(255, 200, 0, 110);
constexpr int kLineStep = 20;    // pixels per arrow key or scroll-bar arrow
constexpr int kWheelNotch = 120; // angle delta of one wheel notch
// Page images kept per view: five pages at 100 % or fit width on a large screen, fewer at a
// high zoom, where one page alone may take tens of megabytes.
constexpr qint64 kImageBudget = qint64(64) << 20;
constexpr int kPagesAhead = 2; // pages after and before the current one made ahead
constexpr int kTextsKept = 3;  // text layouts kept this many pages either side
// Rendering ahead starts once the event loop has been free for this long after a paint, so that
// a burst of input (a held key) is served first.
constexpr int kPrefetchDelayMs = 10;
// Pages cleared for rendering ahead of and behind the current one: one child clears a run of them,
// so that paging on finds them cleared without a child for each page.
constexpr int kClearAhead = 12;
constexpr int kClearBehind = 4;
// The longest a paint waits for the current page's clearance before it shows a placeholder.
constexpr std::chrono::milliseconds kClearanceWait{1000};

FitMode fitModeOf(PdfView::ScaleMode mode) {
    switch (mode) {
    case PdfView::smFitAuto:
        return FitMode::Page;
    case PdfView::smFitWidth:
        return FitMode::Width;
    case PdfView::smZoom:
        break;
    }
    return FitMode::Zoom;
}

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

const PageTextLayout& emptyLayout() {
    static const PageTextLayout empty;
    return empty;
}

} // namespace

PdfView::PdfView(QWidget* parent) : QAbstractScrollArea(parent), doc_(new QPdfDocument(this)) {
    clearance_ = std::make_unique<PageClearance>([this] {
        ++clearanceNews_;
        QMetaObject::invokeMethod(
            this, [this] { clearanceChanged(); }, Qt::QueuedConnection);
    });
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The right button's menu is the reader's copy menu, shown from mousePressed; the view shows
    // no context menu of its own and passes none on to the widgets around it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
    prefetchTimer_.setSingleShot(true);
    prefetchTimer_.setInterval(kPrefetchDelayMs);
    connect(&prefetchTimer_, &QTimer::timeout, this, &PdfView::prefetchAround);
}

// The thread rendering ahead posts to this view: it stops before anything it uses goes.
PdfView::~PdfView() {
    prefetcher_.reset();
    clearance_.reset();
}

PdfView::LoadResult PdfView::loadFromFile(const QString& path) {
    resetDocumentState();
    LoadResult result;
    // Qt Pdf walks every page of a book as it loads it, which for a long book takes longer than
    // all the rest of showing its first page: it loads on a thread of its own while a view on
    // screen draws that page from the GUI thread's text reader.
    auto loading = std::async(std::launch::async, [path, gui = thread()] {
        auto doc = std::make_unique<QPdfDocument>();
        const QPdfDocument::Error error = doc->load(path);
        doc->moveToThread(gui);
        return std::make_pair(std::move(doc), error);
    });
    fileName_ = path;
    if (isVisible())
        showFirstPageWhileLoading();
    auto [loadedDoc, error] = loading.get();
    delete doc_;
    doc_ = loadedDoc.release();
    doc_->setParent(this);
    firstPage_ = {};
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
        fileName_.clear();
        textDoc_.reset();
        textDocTried_ = false;
    } else {
        loaded_ = true;
        fileName_ = path;
        clearance_->setDocument(path, {0});
    }
    if (prefetcher_)
        prefetcher_->setDocument(fileName_, documentGeneration_);
    updateLayout(false);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    contentChanged();
    return result;
}

void PdfView::showFirstPageWhileLoading() {
    openTextReader();
    if (!textDoc_)
        return;
    firstPage_ = renderFirstPage(*textDoc_, currentSpec(), viewport()->devicePixelRatioF());
    if (!firstPage_.isNull())
        viewport()->repaint();
}

void PdfView::resetDocumentState() {
    ++documentGeneration_;
    if (prefetcher_)
        prefetcher_->setDocument(QString(), documentGeneration_);
    clearance_->setDocument({}, {});
    placeholderShown_ = false;
    clearanceWaited_ = -1;
    doc_->close();
    loaded_ = false;
    fileName_.clear();
    page_ = 0;
    pagePixels_ = {};
    pagePoints_.clear();
    images_.clear();
    texts_.clear();
    hlBoxes_.clear();
    textDoc_.reset();
    textDocTried_ = false;
    selecting_ = false;
    selText_.clear();
    selBoxesPt_.clear();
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
    return pagePoints(page);
}

QSizeF PdfView::pagePoints(int page) const {
    if (!loaded_)
        return {};
    auto it = pagePoints_.constFind(page);
    if (it == pagePoints_.constEnd())
        it = pagePoints_.insert(page, doc_->pagePointSize(page));
    return *it;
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
    wheelAtEdge_ = 0;
    updateLayout(false);
    if (where == ScrollTo::Top)
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    else if (where == ScrollTo::Bottom)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    contentChanged();
    Q_EMIT pageChanged(page_);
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
    viewport()->setCursor(selectionSuspended_ ? Qt::CrossCursor
                                              : (allow ? Qt::IBeamCursor : Qt::ArrowCursor));
}

void PdfView::setSelectionSuspended(bool suspended) {
    selectionSuspended_ = suspended;
    if (suspended)
        selecting_ = false;
    setAllowUserTextSelection(allowSelection_);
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
    const PageTextLayout* text = textLayout(page_);
    const int caret = text->caretAt(toPagePoint(viewportPos));
    const int start = std::min(selAnchor_, caret);
    const int end = std::max(selAnchor_, caret);
    setSelection(text->text.mid(start, end - start), text->boxesOf(start, end));
}

LayoutSpec PdfView::currentSpec() const {
    // QAbstractScrollArea lays its bars out by their size hints.
    return {fitModeOf(scaleMode_),
            zoom_,
            double(logicalDpiX()),
            maximumViewportSize(),
            verticalScrollBar()->sizeHint().width(),
            horizontalScrollBar()->sizeHint().height()};
}

// The viewport size is worked out here rather than read from the viewport: QAbstractScrollArea
// shows or hides its bars by a queued call after a range change, so the viewport keeps its old
// size until the event loop runs, and GetPageRect() must be right at once.
bool PdfView::updateLayout(bool keepTop) {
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

    // The page point at the top left of the viewport, as a fraction of the page, to keep it there:
    // the reader goes on where they were, as in other viewers. A page smaller than the viewport
    // shows its top and left edge there.
    const double fx = pagePixels_.width() > 0 ? hbar->value() / double(pagePixels_.width()) : 0.0;
    const double fy = pagePixels_.height() > 0 ? vbar->value() / double(pagePixels_.height()) : 0.0;

    const LayoutSpec spec = currentSpec();
    if (!(spec == spec_)) {
        spec_ = spec;
        dropStaleImages();
    }
    const PageGeometry g = computePageGeometry(pagePoints(page_), spec_);
    const QSize px = g.pagePixels;
    const QSize vp = g.viewport;

    const bool changed = px != pagePixels_ || vp != layoutViewport_;
    pagePixels_ = px;
    layoutViewport_ = vp;
    hbar->setRange(0, std::max(0, px.width() - vp.width()));
    hbar->setPageStep(std::max(1, vp.width()));
    vbar->setRange(0, std::max(0, px.height() - vp.height()));
    vbar->setPageStep(std::max(1, vp.height()));
    if (keepTop && changed) {
        hbar->setValue(int(std::lround(fx * px.width())));
        vbar->setValue(int(std::lround(fy * px.height())));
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
    const QSizeF pt = pagePoints(page_);
    if (pr.isEmpty())
        return {};
    return QPointF((viewportPos.x() - pr.x()) * pt.width() / pr.width(),
                   (viewportPos.y() - pr.y()) * pt.height() / pr.height());
}

QRectF PdfView::toViewport(const QRectF& r) const {
    const QRect pr = GetPageRect();
    const QSizeF pt = pagePoints(page_);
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
    hlBoxes_.clear();
    contentChanged();
}

const PageTextLayout* PdfView::textLayout(int page) const {
    if (!loaded_)
        return &emptyLayout();
    if (!mayReadText(page))
        awaitClearance(page);
    if (!mayReadText(page))
        return &emptyLayout();
    auto it = texts_.constFind(page);
    if (it == texts_.constEnd()) {
        takePrefetched();
        it = texts_.constFind(page);
    }
    if (it == texts_.constEnd()) {
        openTextReader();
        it = texts_.insert(page, std::make_shared<const PageTextLayout>(
                                     textDoc_ ? readPageTextLayout(*textDoc_, page) : PageTextLayout()));
    }
    return it->get();
}

void PdfView::openTextReader() const {
    if (textDocTried_)
        return;
    textDocTried_ = true;
    routePopplerMessages();
    textDoc_.reset(poppler::document::load_from_file(QFile::encodeName(fileName_).toStdString()));
    if (textDoc_ && textDoc_->is_locked())
        textDoc_.reset();
}

// Found once per page and search text, in the page's text read once, so that paging back and
// forth with a search active costs no reading of the page.
const QList<QRectF>& PdfView::highlightsOf(int page) const {
    auto it = hlBoxes_.constFind(page);
    if (it != hlBoxes_.constEnd())
        return *it;
    QList<QRectF> boxes;
    if (loaded_ && !hlText_.isEmpty()) {
        const PageTextLayout* text = textLayout(page);
        // Not kept for a page whose text is not cleared yet: found once it is.
        static const QList<QRectF> none;
        if (!mayReadText(page))
            return none;
        for (const TextMatch& m : findTextMatches(text->text, hlText_, hlMatchCase_, hlWholeWord_))
            boxes.append(text->boxesOf(m.start, m.start + m.length));
    }
    return *hlBoxes_.insert(page, boxes);
}

QList<QRect> PdfView::highlightBoxes() const {
    QList<QRect> boxes;
    for (const QRectF& r : highlightsOf(page_))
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

bool PdfView::imageFits(int page, const PageImage& image) const {
    return image.dpr == viewport()->devicePixelRatioF() &&
           image.pixels == computePageGeometry(pagePoints(page), spec_).pagePixels;
}

void PdfView::dropStaleImages() {
    for (auto it = images_.begin(); it != images_.end();)
        it = imageFits(it.key(), *it) ? std::next(it) : images_.erase(it);
    if (prefetcher_)
        prefetcher_->cancel();
}

const QImage* PdfView::ensureRendered() {
    const qreal dpr = viewport()->devicePixelRatioF();
    auto ready = [&] {
        const auto it = images_.constFind(page_);
        return it != images_.constEnd() && it->pixels == pagePixels_ && it->dpr == dpr;
    };
    if (!ready())
        takePrefetched();
    if (!ready() && !mayRender(page_)) {
        awaitClearance(page_);
        if (!mayRender(page_))
            return nullptr;
    }
    if (!ready() && prefetcher_) {
        // Being rendered ahead right now: take that image rather than render the page twice.
        prefetcher_->waitWhileRendering(page_);
        takePrefetched();
        // Pages still waiting to be made ahead are chosen again around the new page after its paint.
        if (!ready())
            prefetcher_->cancel();
    }
    if (!ready()) {
        // Kept even when rendering failed, so a broken page is not rendered again on every paint.
        images_.insert(page_, {renderPageImage(*doc_, page_, pagePixels_, dpr), pagePixels_, dpr});
        ++waitedRenderCount_;
    }
    PageImage& shown = images_[page_];
    if (!shown.shown) {
        shown.shown = true;
        ++renderCount_;
    }
    return &shown.image;
}

bool PdfView::mayRender(int page) const {
    const PageClearance::State s = clearance_->state(page);
    return s == PageClearance::State::Renderable || s == PageClearance::State::Cleared;
}

bool PdfView::mayReadText(int page) const {
    return clearance_->state(page) == PageClearance::State::Cleared;
}

void PdfView::awaitClearance(int page) const {
    const PageClearance::State s = clearance_->state(page);
    if (s == PageClearance::State::Cleared || s == PageClearance::State::Failed)
        return;
    QList<int> pages = pagesToClear();
    pages.removeOne(page);
    pages.prepend(page);
    clearance_->want(pages);
    if (page == clearanceWaited_)
        return;
    clearanceWaited_ = page;
    clearance_->waitFor(page, PageClearance::Clock::now() + kClearanceWait);
}

PdfView::PageReadiness PdfView::pageReadiness(int page) const {
    switch (clearance_->state(page)) {
    case PageClearance::State::Failed:
        return PageReadiness::Unrenderable;
    case PageClearance::State::Cleared:
        return PageReadiness::Ready;
    case PageClearance::State::Renderable:
    case PageClearance::State::Unknown:
        break;
    }
    return PageReadiness::Checking;
}

qint64 PdfView::clearanceChildPid() const {
    return clearance_->childPid();
}

// The current page first, then a run of pages after it, then a few before it.
QList<int> PdfView::pagesToClear() const {
    QList<int> pages{page_};
    for (int p = page_ + 1; p <= page_ + kClearAhead && p < pageCount(); ++p)
        pages.append(p);
    for (int p = page_ - 1; p >= page_ - kClearBehind && p >= 0; --p)
        pages.append(p);
    return pages;
}

// A page came back from its clearance: the current page replaces its placeholder, and the pages
// around it may now be rendered ahead.
void PdfView::clearanceChanged() {
    --clearanceNews_;
    if (!loaded_)
        return;
    if (placeholderShown_ || (!hlText_.isEmpty() && mayReadText(page_) && !hlBoxes_.contains(page_)))
        contentChanged();
    else if (isVisible())
        prefetchTimer_.start();
}

void PdfView::takePrefetched() const {
    if (!prefetcher_)
        return;
    const qreal dpr = viewport()->devicePixelRatioF();
    for (PagePrefetcher::Result& r : prefetcher_->takeResults()) {
        if (r.document != documentGeneration_ || !loaded_)
            continue;
        pagePoints_.insert(r.page, r.points);
        if (r.text && !texts_.contains(r.page))
            texts_.insert(r.page, r.text);
        if (!r.hasImage || r.dpr != dpr)
            continue;
        // Made for an older scale or size: usable only if the page's size has not changed since.
        const QSize pixels = computePageGeometry(r.points, spec_).pagePixels;
        const auto held = images_.constFind(r.page);
        if (computePageGeometry(r.points, r.spec).pagePixels == pixels &&
            (held == images_.constEnd() || !imageFits(r.page, *held)))
            images_.insert(r.page, {std::move(r.image), pixels, r.dpr});
    }
}

// The current page, then the pages after and before it, alternately, as far as they go.
QList<int> PdfView::pagesToKeep() const {
    QList<int> pages{page_};
    for (int d = 1; d <= kPagesAhead; ++d)
        for (int p : {page_ + d, page_ - d})
            if (p >= 0 && p < pageCount())
                pages.append(p);
    return pages;
}

void PdfView::prefetchAround() {
    if (!loaded_ || !isVisible())
        return;
    takePrefetched();
    // The GUI thread's own text reader opens here, in idle time, rather than at the first drag.
    openTextReader();
    const qreal dpr = viewport()->devicePixelRatioF();
    const qint64 pageBytes = std::max<qint64>(1, qint64(std::ceil(pagePixels_.width() * dpr)) *
                                                     qint64(std::ceil(pagePixels_.height() * dpr)) * 4);
    const QList<int> wanted = pagesToKeep().mid(0, std::max<qint64>(1, kImageBudget / pageBytes));

    for (auto it = images_.begin(); it != images_.end();)
        it = wanted.contains(it.key()) && imageFits(it.key(), *it) ? std::next(it) : images_.erase(it);
    for (auto it = texts_.begin(); it != texts_.end();)
        it = std::abs(it.key() - page_) <= kTextsKept ? std::next(it) : texts_.erase(it);
    for (auto it = hlBoxes_.begin(); it != hlBoxes_.end();)
        it = std::abs(it.key() - page_) <= kTextsKept ? std::next(it) : hlBoxes_.erase(it);

    // The child clears the next run of pages once one near the current one is not cleared yet.
    const QList<int> near = pagesToKeep();
    if (std::any_of(near.begin(), near.end(), [&](int p) {
            return !mayReadText(p) && pageReadiness(p) != PageReadiness::Unrenderable;
        }))
        clearance_->want(pagesToClear());

    QList<PagePrefetcher::Job> jobs;
    for (int p : near) {
        const bool image = p != page_ && wanted.contains(p) && !images_.contains(p) && mayRender(p);
        const bool text = !texts_.contains(p) && mayReadText(p);
        if (image || text)
            jobs.append({p, image, text});
    }
    if (jobs.isEmpty())
        return;
    if (!prefetcher_) {
        prefetcher_ = std::make_unique<PagePrefetcher>([this] {
            QMetaObject::invokeMethod(
                this, [this] { takePrefetched(); }, Qt::QueuedConnection);
        });
        prefetcher_->setDocument(fileName_, documentGeneration_);
    }
    prefetcher_->request(spec_, dpr, jobs);
}

int PdfView::prefetchCount() const {
    return prefetcher_ ? prefetcher_->renderCount() : 0;
}

bool PdfView::hasPageImage(int page) const {
    takePrefetched();
    const auto it = images_.constFind(page);
    return loaded_ && it != images_.constEnd() && imageFits(page, *it);
}

bool PdfView::isPrefetchIdle() const {
    return clearanceNews_ == 0 && clearance_->isIdle() && !prefetchTimer_.isActive() &&
           (!prefetcher_ || prefetcher_->isIdle());
}

void PdfView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    if (!loaded_) {
        painter.fillRect(viewport()->rect(), kBackground);
        if (!firstPage_.isNull())
            painter.drawImage(firstPage_.pageRect.topLeft(), firstPage_.image);
        return;
    }
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize framePixels(int(std::ceil(viewport()->width() * dpr)),
                            int(std::ceil(viewport()->height() * dpr)));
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
    const QImage* image = ensureRendered();
    const QRect pageRect = GetPageRect();
    placeholderShown_ = !image;
    if (!image)
        paintPlaceholder(painter, pageRect);
    else if (image->isNull())
        painter.fillRect(pageRect, Qt::white);
    else
        painter.drawImage(pageRect.topLeft(), *image);
    for (const QRectF& r : std::as_const(selBoxesPt_))
        painter.fillRect(toViewport(r), kSelectionFill);
    // A page not cleared has no text to mark, and its wait has been had.
    for (const QRectF& r : image ? highlightsOf(page_) : QList<QRectF>())
        painter.fillRect(toViewport(r), kHighlightFill);

    painter.save();
    Q_EMIT paintPage(&painter, pageRect);
    painter.restore();
    painting_ = false;
    if (isVisible())
        prefetchTimer_.start();
}

void PdfView::paintPlaceholder(QPainter& painter, QRect pageRect) const {
    painter.fillRect(pageRect, Qt::white);
    const bool failed = pageReadiness(page_) == PageReadiness::Unrenderable;
    painter.setPen(failed ? QColor(160, 0, 0) : QColor(96, 96, 96));
    // Centred in the part of the page that is in sight.
    const QRect shown = pageRect.intersected(viewport()->rect()).adjusted(20, 20, -20, -20);
    painter.drawText(shown, Qt::AlignCenter | Qt::TextWordWrap,
                     failed ? QStringLiteral("This page cannot be shown: it makes the PDF reader fail.")
                            : QStringLiteral("Preparing this page\u2026"));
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
        if (allowSelection_ && !selectionSuspended_ && loaded_) {
            selecting_ = true;
            selAnchor_ = textLayout(page_)->caretAt(toPagePoint(pos));
            setSelection({}, {});
        }
    }
    event->accept();
    // Last, since a receiver may open a dialog or close the tab that holds this view.
    Q_EMIT mousePressed(event->button(), event->modifiers(), pos);
}

void PdfView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (selecting_ && (event->buttons() & Qt::LeftButton))
        updateSelection(pos);
    event->accept();
    Q_EMIT mouseMoved(event->buttons(), event->modifiers(), pos);
}

void PdfView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && selecting_) {
        updateSelection(pos);
        selecting_ = false;
    }
    event->accept();
    Q_EMIT mouseReleased(event->button(), event->modifiers(), pos);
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
    Q_EMIT keyReleased(event->key(), event->modifiers());
}

// A view behind another tab keeps only the image of its current page and its text: the pages
// ahead, the last picture of the view and the documents of the thread rendering ahead go until
// it shows again.
void PdfView::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    prefetchTimer_.stop();
    clearance_->pause();
    if (prefetcher_)
        prefetcher_->release();
    for (auto it = images_.begin(); it != images_.end();)
        it = it.key() == page_ ? std::next(it) : images_.erase(it);
    frame_ = QImage();
    frameDirty_ = true;
    textDoc_.reset();
    textDocTried_ = false;
    // The page images are large blocks in the middle of the heap, which the C library keeps for
    // reuse unless asked to give them back.
    malloc_trim(0);
}

void PdfView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (loaded_)
        prefetchTimer_.start();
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
