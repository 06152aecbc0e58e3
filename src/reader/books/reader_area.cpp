/*
 * Runs the reader area: it builds the tool bars, the tab widget and the indexing strip, opens a
 * book into a new BookTab, and closes tabs together with their last-page sync. Tool-bar signals
 * reach handlers that page, zoom and toggle selection on the active tab's view, and each opened
 * view's events are emitted again as this widget's signals. Most handlers set currentView_ again
 * from the active tab before they use it. quietTabChange_ keeps tab switches made by code from
 * running PageControl1Change, and closing_ blocks a nested close while a message box runs the
 * event loop.
 */
#include "books/reader_area.h"

#include "books/book_hooks.h"
#include "books/book_tab.h"
#include "books/close_book_sync.h"
#include "books/reader_toolbar.h"
#include "platform/heap.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "reading/last_page.h"
#include "reading/last_page_offer.h"
#include "service/post_request.h"
#include "store/user_store.h"
#include "view/pdf_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>
#include <stdexcept>

namespace {

// Each caption is this prefix plus a 1-based position. The number is set when a tab is added, and
// only the tab that becomes active is renumbered later.
const QString kCaptionPrefix = QStringLiteral("BUKU - ");

} // namespace

// Null hooks are replaced by default-constructed ones, so annotations_ and index_ are never null
// and the calls below need no check.
ReaderArea::ReaderArea(Prompts& prompts, Database& db, const SignedInUser& user,
                       std::shared_ptr<AnnotationHooks> annotations, std::shared_ptr<IndexHooks> index,
                       QWidget* parent)
    : QWidget(parent), prompts_(prompts), db_(db), user_(user),
      annotations_(annotations ? std::move(annotations) : std::make_shared<AnnotationHooks>()),
      index_(index ? std::move(index) : std::make_shared<IndexHooks>()) {
    setObjectName(QStringLiteral("ReaderArea"));
    lastPage_ = new LastPageOffer(prompts_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar_ = new ReaderToolBar(this);
    layout->addWidget(toolBar_->titleBar());
    layout->addWidget(toolBar_->toolBar());
    connect(toolBar_, &ReaderToolBar::zoomChosen, this, &ReaderArea::ZoomChange);
    // The page box's Enter comes without a key, so it is passed on as carriage return 13, the only
    // key edPageKeyPress acts on.
    connect(toolBar_, &ReaderToolBar::pageEntered, this, [this] { edPageKeyPress(QChar(13)); });
    connect(toolBar_, &ReaderToolBar::previousPageClicked, this, &ReaderArea::btnPrevPageClick);
    connect(toolBar_, &ReaderToolBar::nextPageClicked, this, &ReaderArea::btnNextPageClick);
    connect(toolBar_, &ReaderToolBar::selectClicked, this, &ReaderArea::btnSelectClick);
    connect(toolBar_, &ReaderToolBar::closeBookClicked, this, &ReaderArea::btnCloseBookClick);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    // Captions are drawn by the tab bar, so the tabs' font is set there once for all of them.
    PageControl1->tabBar()->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    layout->addWidget(PageControl1, 1);
    // The index from the signal is unused, because PageControl1Change reads the active tab itself.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (!quietTabChange_)
            PageControl1Change();
    });

    panelIndexing_ = new QWidget(this);
    panelIndexing_->setObjectName(QStringLiteral("panelIndexing"));
    panelIndexing_->setFixedHeight(22);
    // The label takes the strip's first 96 pixels and the bar, without a percentage, the rest.
    auto* strip = new QHBoxLayout(panelIndexing_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    auto* indexLabel = new QLabel(QStringLiteral("Indexing Page "), panelIndexing_);
    indexLabel->setFixedWidth(96);
    strip->addWidget(indexLabel);
    progress_ = new QProgressBar(panelIndexing_);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setTextVisible(false);
    strip->addWidget(progress_, 1);
    layout->addWidget(panelIndexing_);
    // Stays hidden until showIndexingStarted.
    panelIndexing_->hide();
}

ReaderArea::~ReaderArea() = default;

// Swaps in empty hooks instead of null, so later opens can still call index_ without a check.
void ReaderArea::dropIndexHooks() {
    index_ = std::make_shared<IndexHooks>();
}

// Only pages that are BookTabs are listed, and any other widget in the tab widget is skipped.
QList<BookTab*> ReaderArea::tabs() const {
    QList<BookTab*> out;
    for (int i = 0; i < PageControl1->count(); ++i)
        if (auto* tab = qobject_cast<BookTab*>(PageControl1->widget(i)))
            out << tab;
    return out;
}

QList<OpenBook> ReaderArea::OpenBooks() const {
    QList<OpenBook> out;
    for (const BookTab* tab : tabs())
        out << tab->book();
    return out;
}

// A tab left with an empty view, for example after a failed load, is not counted.
int ReaderArea::OpenBookCount() const {
    int n = 0;
    for (const BookTab* tab : tabs())
        n += tab->loaded() ? 1 : 0;
    return n;
}

int ReaderArea::activeIndex() const {
    return PageControl1->currentIndex();
}

BookTab* ReaderArea::activeTab() const {
    return qobject_cast<BookTab*>(PageControl1->currentWidget());
}

OpenBook* ReaderArea::activeBook() {
    BookTab* tab = activeTab();
    return tab ? &tab->book() : nullptr;
}

// A tab found through the parents that is no longer a page of this tab widget counts as none;
// const_cast is needed only because indexOf takes a non-const widget.
const OpenBook* ReaderArea::bookOfView(const view::PdfView* v) const {
    const BookTab* tab = BookTab::ofView(v);
    return tab && PageControl1->indexOf(const_cast<BookTab*>(tab)) >= 0 ? &tab->book() : nullptr;
}

QStringList ReaderArea::openBookIds() const {
    QStringList ids;
    for (const BookTab* tab : tabs())
        ids << QString::number(tab->book().BookId);
    return ids;
}

view::PdfView* ReaderArea::CurrentView() const {
    return currentView_;
}

// Changes the active tab without running PageControl1Change; the caller decides whether to run it.
void ReaderArea::setActiveTabQuietly(int index) {
    quietTabChange_ = true;
    PageControl1->setCurrentIndex(index);
    quietTabChange_ = false;
}

BookTab* ReaderArea::prosesJQVFile(const PendingBook& book, const QString& fname) {
    try {
        // Other features find a book's tab and view by their names, so they must be unique.
        if (openBookIds().contains(QString::number(book.bookId)))
            throw std::runtime_error("the book is open in another tab");
        // The tab has no parent until addTab puts it into the tab widget.
        auto* tab = new BookTab(book);
        // Adding the first tab makes it current at once, which would run PageControl1Change before
        // the caption and tool bar are set; the flag holds that off.
        quietTabChange_ = true;
        const int position = PageControl1->addTab(tab, QString());
        quietTabChange_ = false;
        // The caption number is the new tab count, so a third tab gets the prefix plus 3.
        PageControl1->setTabText(position, kCaptionPrefix + QString::number(PageControl1->count()));
        setActiveTabQuietly(position);
        Q_EMIT readerToFrontRequested();
        toolBar_->showTitle(tab->book().Title);
        // Shows page 1 of the service's page total before the file is loaded; with a total of 250
        // the box reads 1/250.
        toolBar_->showPage(QStringLiteral("1/") + QString::number(tab->book().PageTotal));

        const QString bookId = QString::number(tab->book().BookId);
        view::PdfView* v = tab->view();
        currentView_ = v;
        // The QPointer turns null if the tab is deleted, which a close during a nested event loop
        // can do.
        QPointer<BookTab> alive(tab);

        annotations_->getAnotasi(bookId);
        // Indexing starts only for a book the index does not hold yet.
        if (!index_->IsBookIndexed(bookId))
            index_->IndexingPage(bookId, fname);
        // A message box of those steps lets the user close the tab meanwhile; then stop here.
        if (!alive)
            return nullptr;

        // A failed load goes to the catch below, which logs the view's message and shows the user
        // a generic one.
        const view::PdfView::LoadResult loaded = v->loadFromFile(fname);
        if (!loaded)
            throw std::runtime_error(loaded.message.toStdString());
        v->setScaleMode(view::PdfView::smZoom);
        v->setZoomPercentage(100);
        // Selection stays off while the last-page step runs and is switched on only after
        // bookOpened returns.
        v->setAllowUserTextSelection(false);
        bindView(v);
        // The keys of paging (PageDown, the arrows) work without a click on the page first.
        v->setFocus(Qt::OtherFocusReason);
        // Index 2 is the 100% choice of ZoomChange, matching the settings just made.
        toolBar_->showZoom(2);
        reading_.markReading();
        toolBar_->showSwitches(&tab->book());
        // This may show a box that runs the event loop, during which the tab can close or another
        // tab can become active; the checks below cover both cases.
        lastPage_->ambilHalTerakhir(v, user_.UserId, bookId);
        Q_EMIT bookOpened(tab);
        // Every book opens with text selection allowed, also when a box shown meanwhile let the
        // user switch to another tab.
        if (!alive)
            return nullptr;
        tab->book().SelectFlag = true;
        v->setAllowUserTextSelection(true);
        // The tool bar shows this tab's switches only if it is still the active tab.
        if (activeTab() == tab)
            toolBar_->showSwitches(&tab->book());
        return tab;
    } catch (const std::exception& e) {
        // The duplicate-book error and load failures end here alike, and both return nullptr.
        qCWarning(lcBooks) << "opening" << fname << "failed:" << e.what();
        ShowMessageBox(prompts_, QStringLiteral("Terjadi Kesalahan Program"), QStringLiteral("Upss..Error"));
        return nullptr;
    }
}

// Each handler captures v, so listeners learn which view raised the event. Qt drops the
// connections when the view or this area is destroyed.
void ReaderArea::bindView(view::PdfView* v) {
    connect(v, &view::PdfView::keyReleased, this,
            [this, v](int key, Qt::KeyboardModifiers mods) { Q_EMIT PDFViewOnKeyUp(v, key, mods); });
    connect(v, &view::PdfView::mousePressed, this,
            [this, v](Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint pos) {
                Q_EMIT PDFViewMouseDown(v, b, mods, pos);
            });
    connect(v, &view::PdfView::mouseMoved, this,
            [this, v](Qt::MouseButtons b, Qt::KeyboardModifiers mods, QPoint pos) {
                // Any movement over a page counts as reading and starts the idle count again.
                reading_.mouseMovedOverPage();
                Q_EMIT PDFViewMouseMove(v, b, mods, pos);
            });
    connect(v, &view::PdfView::mouseReleased, this,
            [this, v](Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint pos) {
                Q_EMIT PDFViewMouseUp(v, b, mods, pos);
            });
    // The page number is dropped, because PDFViewPageChange reads the active tab's view instead.
    connect(v, &view::PdfView::pageChanged, this, [this](int) { PDFViewPageChange(); });
    // The connection is direct so that listeners draw with the painter while the view's paint is
    // still running; a queued call would reach a painter that is already gone.
    connect(
        v, &view::PdfView::paintPage, this,
        [this, v](QPainter* p, QRect r) { Q_EMIT PDFViewPagePaint(v, p, r); }, Qt::DirectConnection);
}

view::PdfView* ReaderArea::GetActivePdfView() const {
    const BookTab* tab = activeTab();
    return tab ? tab->view() : nullptr;
}

void ReaderArea::PageControl1Change() {
    BookTab* tab = activeTab();
    if (!tab)
        return;
    const OpenBook& b = tab->book();
    // Renumbers only the active tab's caption, from its 0-based index plus one.
    PageControl1->setTabText(activeIndex(), kCaptionPrefix + QString::number(activeIndex() + 1));
    reading_.markReading();
    currentView_ = tab->view();
    toolBar_->showBook(&b);
    // Restores this book's own selection switch, which each OpenBook keeps.
    currentView_->setAllowUserTextSelection(b.SelectFlag);
}

void ReaderArea::showActiveSwitches() {
    toolBar_->showSwitches(activeBook());
}

void ReaderArea::btnCloseBookClick() {
    BookTab* tab = activeTab();
    // A message box of the bookmark step runs the event loop; a second click must not close
    // another tab in the middle of this close.
    if (!tab || closing_)
        return;
    closing_ = true;
    // A copy taken before the tab is deleted below; the hooks and the sync at the end use it.
    const OpenBook book = tab->book();
    const QString bookId = QString::number(book.BookId);
    view::PdfView* v = tab->view();

    // A tab that never showed its book has no page read: nothing overwrites the page kept so far.
    std::optional<int> lastPage;
    if (v->hasDocument()) {
        lastPage = v->pageIndex();
        // The local bookmark is written while the view still exists.
        updateHalTerakhir(bookId, *lastPage);
    }

    const int position = PageControl1->indexOf(tab);
    if (position >= 0) {
        // Listeners see the tab while it is still alive and still a page.
        Q_EMIT bookClosing(tab);
        quietTabChange_ = true;
        // Removing the current tab moves the current index; the flag keeps that from running
        // PageControl1Change while the close is half done.
        PageControl1->removeTab(position);
        delete tab;
        // The book's documents and page images are freed now.
        heap::giveBackFree();
        quietTabChange_ = false;
        // Cleared until PageControl1Change below picks the view of the new active tab.
        currentView_ = nullptr;
        const int remaining = PageControl1->count();
        if (remaining > 0) {
            // Picks (position + 1) modulo the tabs left. Closing index 0 of 3 selects index 1, and
            // closing index 2 of 4 leaves 3 tabs and selects index 0.
            setActiveTabQuietly((position + 1) % remaining);
            PageControl1Change();
        } else {
            toolBar_->showBook(nullptr);
        }
    }
    // Reset before the hooks and the sync, which only need the copied ids.
    closing_ = false;

    annotations_->bookClosed(bookId);
    // Ids go as decimal strings, and LastPage stays unset when the view never had a document.
    startCloseBookSync(CloseBookSync{bookId, QString::number(book.ReadingId), user_.UserId, lastPage},
                       prompts_, annotations_);
}

// Choice 0 fits automatically, 1 fits the width, 2 zooms to 100% and 3 to 200%; any other index
// changes nothing and is not stored.
void ReaderArea::ZoomChange(int index) {
    OpenBook* b = activeBook();
    if (!b)
        return;
    currentView_ = GetActivePdfView();
    switch (index) {
    case 0:
        currentView_->setScaleMode(view::PdfView::smFitAuto);
        break;
    case 1:
        currentView_->setScaleMode(view::PdfView::smFitWidth);
        break;
    case 2:
        currentView_->setScaleMode(view::PdfView::smZoom);
        currentView_->setZoomPercentage(100);
        break;
    case 3:
        currentView_->setScaleMode(view::PdfView::smZoom);
        currentView_->setZoomPercentage(200);
        break;
    default:
        return;
    }
    // Stored on the book only after a known choice was applied.
    b->ZoomIndex = index;
}

void ReaderArea::edPageKeyPress(QChar key) {
    const QString text = toolBar_->pageText();
    // Acts only on Enter (13), and only with text in the box and an active book.
    if (text.isEmpty() || !activeBook() || key != QChar(13))
        return;
    currentView_ = GetActivePdfView();
    bool ok = false;
    // Read as 64-bit, so a number outside int's range gets the message box instead of wrapping.
    // Page 5 becomes index 4 and 0 becomes -1; for int's minimum, subtracting 1 would leave int's
    // range, so the later clamp keeps it at that minimum.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        ShowMessageBox(prompts_, QStringLiteral("Harus Diisi Angka"), QStringLiteral("Perhatian"));
        return;
    }
    // The view keeps the index within the book.
    currentView_->setPageIndex(static_cast<int>(std::max<qint64>(n - 1, std::numeric_limits<int>::min())));
}

void ReaderArea::btnPrevPageClick() {
    if (!activeBook())
        return;
    currentView_ = GetActivePdfView();
    // Stops at index 0, with no wrap to the last page.
    if (currentView_->pageIndex() != 0)
        currentView_->setPageIndex(currentView_->pageIndex() - 1);
}

void ReaderArea::btnNextPageClick() {
    const OpenBook* b = activeBook();
    if (!b)
        return;
    currentView_ = GetActivePdfView();
    // The limit is the service's page total, and only an equal page stops.
    if (currentView_->pageIndex() != b->PageTotal - 1)
        currentView_->setPageIndex(currentView_->pageIndex() + 1);
}

void ReaderArea::PDFViewPageChange() {
    // Whichever view changed page, the box shows the active tab's view.
    BookTab* tab = activeTab();
    if (!tab)
        return;
    // The view's index is 0-based, while the box and CurrentPage are 1-based, so index 9 shows 10
    // over the page total.
    const int page = tab->view()->pageIndex() + 1;
    toolBar_->showPage(QString::number(page) + QLatin1Char('/') + QString::number(tab->book().PageTotal));
    tab->book().CurrentPage = page;
}

void ReaderArea::btnSelectClick() {
    BookTab* tab = activeTab();
    if (!tab)
        return;
    OpenBook& b = tab->book();
    // The flag lives on the book, so each tab keeps its own setting across tab switches.
    b.SelectFlag = !b.SelectFlag;
    toolBar_->showSwitches(&b);
    tab->view()->setAllowUserTextSelection(b.SelectFlag);
}

void ReaderArea::showIndexingStarted(int pageCount) {
    // The range is the page count, so 150 done of 300 fills half the bar.
    progress_->setRange(0, pageCount);
    progress_->setValue(0);
    panelIndexing_->show();
}

void ReaderArea::showIndexingProgress(int pagesDone) {
    progress_->setValue(pagesDone);
}

void ReaderArea::hideIndexing() {
    panelIndexing_->hide();
    // The build's page texts and statements were freed meanwhile.
    heap::giveBackFree();
}

// Compares decimal strings, since tabs keep numeric ids and callers pass text.
void ReaderArea::repaintBook(const QString& bookId) {
    for (BookTab* tab : tabs())
        if (QString::number(tab->book().BookId) == bookId)
            tab->view()->refresh();
}

int ReaderArea::tabCount() const {
    return PageControl1->count();
}

// An index outside the tabs gives no widget and so an empty string.
QString ReaderArea::bookIdAt(int index) const {
    const auto* tab = qobject_cast<const BookTab*>(PageControl1->widget(index));
    return tab ? QString::number(tab->book().BookId) : QString();
}

QString ReaderArea::readingIdAt(int index) const {
    const auto* tab = qobject_cast<const BookTab*>(PageControl1->widget(index));
    return tab ? QString::number(tab->book().ReadingId) : QString();
}

void ReaderArea::closeTab(int index) {
    // Does nothing during a close or for an index outside the tabs.
    if (closing_ || index < 0 || index >= PageControl1->count())
        return;
    // This switch is not quiet, so PageControl1Change runs for the chosen tab before it closes.
    PageControl1->setCurrentIndex(index);
    btnCloseBookClick();
}

void ReaderArea::closeAllBooks() {
    // One close per tab at most: a close held by its own box leaves the rest to the caller.
    for (int n = PageControl1->count(); n > 0 && PageControl1->count() > 0 && !closing_; --n)
        closeTab(0);
}

void ReaderArea::updateHalTerakhir(const QString& idkonten, int halaman) {
    // Writes the bookmark for the user signed in at this moment.
    lastpage::updateHalTerakhir(db_, prompts_, user_.UserId, idkonten, halaman);
}

void ReaderArea::waitForLastPageQueries() {
    lastPage_->waitForQueries();
}
