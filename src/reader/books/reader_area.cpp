#include "books/reader_area.h"

#include "app/reader_context.h"
#include "books/book_hooks.h"
#include "books/close_book_sync.h"
#include "platform/prompts.h"
#include "platform/tasks.h"
#include "reading/last_page.h"
#include "service/post_request.h"
#include "ui/icon_font.h"
#include "ui/image_button.h"
#include "view/pdf_view.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <stdexcept>

namespace {

const QString kCaptionPrefix = QStringLiteral("BUKU - ");
const QString kTabPrefix = QStringLiteral("Tab_");
const QString kViewPrefix = QStringLiteral("FCTRL");

QWidget* bar(QWidget* parent, const QString& name, const QColor& colour) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setFixedHeight(41);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
    return w;
}

QLabel* whiteLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    return l;
}

QFrame* separator(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::VLine);
    f->setFixedHeight(24);
    return f;
}

QToolButton* glyphButton(const QString& name, char16_t glyph, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(32, 29);
    b->setText(QString(QChar(glyph)));
    QFont f(iconfont::kFamily);
    f.setPixelSize(20);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; }"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

ImageButton* imageButton(const QString& name, const QString& picture, const QString& hint, QWidget* parent) {
    auto* b = new ImageButton(parent);
    b->setObjectName(name);
    b->setPicture(picture);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

ReaderArea::ReaderArea(ReaderContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), annotations_(std::make_shared<AnnotationHooks>()),
      index_(std::make_shared<IndexHooks>()) {
    setObjectName(QStringLiteral("ReaderArea"));
    lastPagePool_.setMaxThreadCount(16);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    buildTitleBar();
    buildToolBar();
    layout->addWidget(Panel3);
    layout->addWidget(Panel4);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    // Captions are drawn by the tab bar, so the tabs' font is set there once for all of them.
    PageControl1->tabBar()->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    layout->addWidget(PageControl1, 1);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (!quietTabChange_)
            PageControl1Change();
    });

    panelIndexing = new QWidget(this);
    panelIndexing->setObjectName(QStringLiteral("panelIndexing"));
    panelIndexing->setFixedHeight(22);
    auto* strip = new QHBoxLayout(panelIndexing);
    strip->setContentsMargins(0, 0, 0, 0);
    auto* indexLabel = new QLabel(QStringLiteral("Indexing Page "), panelIndexing);
    indexLabel->setFixedWidth(96);
    strip->addWidget(indexLabel);
    ProgressBar1 = new QProgressBar(panelIndexing);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    strip->addWidget(ProgressBar1, 1);
    layout->addWidget(panelIndexing);
    panelIndexing->hide();
}

ReaderArea::~ReaderArea() {
    // Queries still asking must not outlive the context they read.
    lastPagePool_.waitForDone();
}

void ReaderArea::buildTitleBar() {
    Panel3 = bar(this, QStringLiteral("Panel3"), Qt::black);
    auto* row = new QHBoxLayout(Panel3);
    row->setContentsMargins(8, 0, 8, 0);
    btnBack = imageButton(QStringLiteral("btnBack"), QStringLiteral("prev0"), QString(), Panel3);
    labelJudul = whiteLabel(QString(), Panel3);
    labelJudul->setObjectName(QStringLiteral("labelJudul"));
    QFont titleFont(QStringLiteral("Segoe UI"));
    titleFont.setPixelSize(16);
    labelJudul->setFont(titleFont);
    btnFullScreen = imageButton(QStringLiteral("btnFullScreen"), QStringLiteral("fullscreen0"), QString(), Panel3);
    row->addWidget(btnBack);
    row->addSpacing(12);
    row->addWidget(labelJudul, 1);
    row->addWidget(btnFullScreen);

    hover(btnBack, QStringLiteral("prev1"), QStringLiteral("prev0"));
    hover(btnFullScreen, QStringLiteral("fullscreen1"), QStringLiteral("fullscreen0"));
}

void ReaderArea::buildToolBar() {
    Panel4 = bar(this, QStringLiteral("Panel4"), QColor(0x66, 0x66, 0x66));
    auto* row = new QHBoxLayout(Panel4);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);

    row->addWidget(whiteLabel(QStringLiteral("Zoom Level"), Panel4));
    comboZoom = new QComboBox(Panel4);
    comboZoom->setObjectName(QStringLiteral("comboZoom"));
    comboZoom->addItems({QStringLiteral("Default"), QStringLiteral("Fit Width"), QStringLiteral("100"), QStringLiteral("200")});
    comboZoom->setCurrentIndex(0);
    row->addWidget(comboZoom);
    // Only the user's pick changes the view; the program's own settings of the choice do not.
    connect(comboZoom, &QComboBox::activated, this, &ReaderArea::ZoomChange);

    row->addSpacing(8);
    row->addWidget(whiteLabel(QStringLiteral("Page"), Panel4));
    edPage = new QLineEdit(Panel4);
    edPage->setObjectName(QStringLiteral("edPage"));
    edPage->setFixedWidth(47);
    edPage->setAlignment(Qt::AlignCenter);
    edPage->setFont(QFont(QStringLiteral("Segoe UI")));
    edPage->installEventFilter(this);
    row->addWidget(edPage);

    btnPrevPage = glyphButton(QStringLiteral("btnPrevPage"), u'\uF053', Panel4);
    btnNextPage = glyphButton(QStringLiteral("btnNextPage"), u'\uF054', Panel4);
    row->addWidget(btnPrevPage);
    row->addWidget(btnNextPage);
    connect(btnPrevPage, &QToolButton::clicked, this, &ReaderArea::btnPrevPageClick);
    connect(btnNextPage, &QToolButton::clicked, this, &ReaderArea::btnNextPageClick);

    btnSelect = imageButton(QStringLiteral("btnSelect"), QStringLiteral("select0"), QStringLiteral("Allow Select Text"), Panel4);
    row->addWidget(btnSelect);
    connect(btnSelect, &ImageButton::clicked, this, &ReaderArea::btnSelectClick);
    switchHover(btnSelect, &OpenBook::SelectFlag, QStringLiteral("select"));

    row->addWidget(separator(Panel4));
    btnSquare = imageButton(QStringLiteral("btnSquare"), QStringLiteral("square0"), QStringLiteral("Square Highlight"), Panel4);
    btnText = imageButton(QStringLiteral("btnText"), QStringLiteral("text0"), QStringLiteral("Text Note"), Panel4);
    btnView = imageButton(QStringLiteral("btnView"), QStringLiteral("view0"), QStringLiteral("View Anotation"), Panel4);
    btnHapusAnotasi = imageButton(QStringLiteral("btnHapusAnotasi"), QStringLiteral("hapus0"), QString(), Panel4);
    for (ImageButton* b : {btnSquare, btnText, btnView, btnHapusAnotasi})
        row->addWidget(b);
    switchHover(btnSquare, &OpenBook::SquareFlag, QStringLiteral("square"));
    switchHover(btnText, &OpenBook::TextFlag, QStringLiteral("text"));
    switchHover(btnView, &OpenBook::ViewFlag, QStringLiteral("view"));
    connect(btnHapusAnotasi, &ImageButton::mouseEntered, this, [this] {
        if (!books_.isEmpty())
            btnHapusAnotasi->setPicture(QStringLiteral("hapus1"));
    });
    connect(btnHapusAnotasi, &ImageButton::mouseLeft, this, [this] {
        if (!books_.isEmpty())
            btnHapusAnotasi->setPicture(QStringLiteral("hapus0"));
    });
    row->addWidget(separator(Panel4));

    ePencarianKata = new QLineEdit(Panel4);
    ePencarianKata->setObjectName(QStringLiteral("ePencarianKata"));
    ePencarianKata->setFixedWidth(131);
    ePencarianKata->setToolTip(QStringLiteral("Pencarian Kata"));
    ePencarianKata->setPlaceholderText(QStringLiteral("Pencarian Kata"));
    ePencarianKata->setFont(QFont(QStringLiteral("Segoe UI")));
    row->addWidget(ePencarianKata);
    btnSearch = imageButton(QStringLiteral("btnSearch"), QStringLiteral("search0"), QStringLiteral("Searching"), Panel4);
    row->addWidget(btnSearch);
    hover(btnSearch, QStringLiteral("search1"), QStringLiteral("search0"));

    row->addStretch(1);
    btnCloseBook = imageButton(QStringLiteral("btnCloseBook"), QStringLiteral("close0"), QStringLiteral("Tutup Buku"), Panel4);
    row->addWidget(btnCloseBook);
    hover(btnCloseBook, QStringLiteral("close1"), QStringLiteral("close0"));
    connect(btnCloseBook, &ImageButton::clicked, this, &ReaderArea::btnCloseBookClick);
}

void ReaderArea::hover(ImageButton* button, const QString& onEnter, const QString& onLeave) {
    connect(button, &ImageButton::mouseEntered, button, [button, onEnter] { button->setPicture(onEnter); });
    connect(button, &ImageButton::mouseLeft, button, [button, onLeave] { button->setPicture(onLeave); });
}

void ReaderArea::switchHover(ImageButton* button, QString OpenBook::* flag, const QString& base) {
    // A switched-on button keeps its "1" picture; with no tab nothing changes.
    auto swap = [this, button, flag, base](const char* state) {
        const OpenBook* b = activeBook();
        if (b && !OpenBook::isOn(b->*flag))
            button->setPicture(base + QLatin1String(state));
    };
    connect(button, &ImageButton::mouseEntered, this, [swap] { swap("1"); });
    connect(button, &ImageButton::mouseLeft, this, [swap] { swap("0"); });
}

void ReaderArea::setAnnotationHooks(std::shared_ptr<AnnotationHooks> hooks) {
    annotations_ = hooks ? std::move(hooks) : std::make_shared<AnnotationHooks>();
}

void ReaderArea::setIndexHooks(std::shared_ptr<IndexHooks> hooks) {
    index_ = hooks ? std::move(hooks) : std::make_shared<IndexHooks>();
}

int ReaderArea::activeIndex() const {
    return PageControl1->currentIndex();
}

OpenBook* ReaderArea::activeBook() {
    const int i = activeIndex();
    return i >= 0 && i < books_.size() ? &books_[i] : nullptr;
}

const OpenBook* ReaderArea::bookOfView(const view::PdfView* v) const {
    for (int i = 0; i < PageControl1->count() && i < books_.size(); ++i)
        if (PageControl1->widget(i)->isAncestorOf(v))
            return &books_[i];
    return nullptr;
}

QStringList ReaderArea::openBookIds() const {
    QStringList ids;
    for (const OpenBook& b : books_)
        ids << b.BookId;
    return ids;
}

int ReaderArea::indexOfToken(quint64 token) const {
    for (int i = 0; i < books_.size(); ++i)
        if (books_[i].Token == token)
            return i;
    return -1;
}

void ReaderArea::setActiveTabQuietly(int index) {
    quietTabChange_ = true;
    PageControl1->setCurrentIndex(index);
    quietTabChange_ = false;
}

void ReaderArea::prosesJQVFile(const PendingBook& book, const QString& fname) {
    try {
        auto* tab = new QWidget;
        int position = 0;
        {
            quietTabChange_ = true;
            position = PageControl1->addTab(tab, QString());
            quietTabChange_ = false;
        }
        PageControl1->setTabText(position, kCaptionPrefix + QString::number(PageControl1->count()));
        setActiveTabQuietly(position);
        Q_EMIT readerToFrontRequested();
        labelJudul->setText(book.judul);

        const quint64 token = ++nextToken_;
        books_.append(OpenBook::fromPending(book, token));
        const QString bookId = books_.last().BookId;
        edPage->setText(QStringLiteral("1/") + books_.last().PageTotal);

        // Other features find a book's tab and view by these names, so they must be unique.
        const QString tabName = kTabPrefix + bookId;
        for (int i = 0; i < PageControl1->count(); ++i)
            if (PageControl1->widget(i) != tab && PageControl1->widget(i)->objectName() == tabName)
                throw std::runtime_error("the book is open in another tab");
        tab->setObjectName(tabName);

        auto* v = new view::PdfView(tab);
        auto* fill = new QVBoxLayout(tab);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(v);
        v->setObjectName(kViewPrefix + bookId);
        currentView_ = v;
        QPointer<view::PdfView> alive(v);

        annotations_->getAnotasi(bookId);
        if (!index_->IsBookIndexed(bookId))
            index_->IndexingPage(bookId, fname);
        // A message box of those steps lets the user close the tab meanwhile; then stop here.
        if (!alive)
            return;

        const view::PdfView::LoadResult loaded = v->loadFromFile(fname);
        if (!loaded)
            throw std::runtime_error(loaded.message.toStdString());
        v->setScaleMode(view::PdfView::smZoom);
        v->setZoomPercentage(100);
        v->setAllowUserTextSelection(false);
        bindView(v);
        ++openBookCount_;
        {
            const QSignalBlocker quiet(comboZoom);
            comboZoom->setCurrentIndex(2);
        }
        reading_.markReading();
        btnView->setPicture(QStringLiteral("view0"));
        btnText->setPicture(QStringLiteral("text0"));
        btnSquare->setPicture(QStringLiteral("square0"));
        btnSelect->setPicture(QStringLiteral("select0"));
        ambilHalTerakhir(v, bookId);
        // Every book opens with text selection allowed.
        if (activeIndex() == indexOfToken(token))
            btnSelectClick();
    } catch (const std::exception&) {
        ShowMessageBox(*ctx_.prompts, QStringLiteral("Terjadi Kesalahan Program"), QStringLiteral("Upss..Error"));
    }
}

void ReaderArea::bindView(view::PdfView* v) {
    connect(v, &view::PdfView::keyReleased, this,
            [this, v](int key, Qt::KeyboardModifiers mods) { Q_EMIT PDFViewOnKeyUp(v, key, mods); });
    connect(v, &view::PdfView::mousePressed, this,
            [this, v](Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint pos) { Q_EMIT PDFViewMouseDown(v, b, mods, pos); });
    connect(v, &view::PdfView::mouseMoved, this, [this, v](Qt::MouseButtons b, Qt::KeyboardModifiers mods, QPoint pos) {
        // Any movement over a page counts as reading and starts the idle count again.
        reading_.mouseMovedOverPage();
        Q_EMIT PDFViewMouseMove(v, b, mods, pos);
    });
    connect(v, &view::PdfView::mouseReleased, this,
            [this, v](Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint pos) { Q_EMIT PDFViewMouseUp(v, b, mods, pos); });
    connect(v, &view::PdfView::pageChanged, this, [this](int) { PDFViewPageChange(); });
    connect(
        v, &view::PdfView::paintPage, this, [this, v](QPainter* p, QRect r) { Q_EMIT PDFViewPagePaint(v, p, r); },
        Qt::DirectConnection);
}

view::PdfView* ReaderArea::GetActivePdfView() const {
    const int i = activeIndex();
    if (i < 0 || i >= books_.size())
        return nullptr;
    QWidget* tab = PageControl1->widget(i);
    if (!tab)
        return nullptr;
    return tab->findChild<view::PdfView*>(kViewPrefix + books_[i].BookId, Qt::FindDirectChildrenOnly);
}

void ReaderArea::PageControl1Change() {
    const int i = activeIndex();
    if (i < 0 || i >= books_.size())
        return;
    const OpenBook& b = books_[i];
    PageControl1->setTabText(i, kCaptionPrefix + QString::number(i + 1));
    reading_.markReading();
    currentView_ = GetActivePdfView();
    labelJudul->setText(b.Title);
    btnView->setPicture(OpenBook::isOn(b.ViewFlag) ? QStringLiteral("view1") : QStringLiteral("view0"));
    btnSquare->setPicture(OpenBook::isOn(b.SquareFlag) ? QStringLiteral("square1") : QStringLiteral("square0"));
    btnText->setPicture(OpenBook::isOn(b.TextFlag) ? QStringLiteral("text1") : QStringLiteral("text0"));
    const bool select = OpenBook::isOn(b.SelectFlag);
    btnSelect->setPicture(select ? QStringLiteral("select1") : QStringLiteral("select0"));
    if (currentView_)
        currentView_->setAllowUserTextSelection(select);
    {
        const QSignalBlocker quiet(comboZoom);
        comboZoom->setCurrentIndex(b.ZoomIndex.toInt());
    }
    edPage->setText(b.CurrentPage + QLatin1Char('/') + b.PageTotal);
}

void ReaderArea::btnCloseBookClick() {
    const int i = activeIndex();
    // A message box of the bookmark step runs the event loop; a second click must not close
    // another tab in the middle of this close.
    if (i < 0 || i >= books_.size() || closing_)
        return;
    closing_ = true;
    const OpenBook book = books_[i];
    view::PdfView* v = GetActivePdfView();
    --openBookCount_;

    // A tab that never showed its book has no page read: nothing overwrites the page kept so far.
    std::optional<int> lastPage;
    if (v && v->hasDocument()) {
        lastPage = v->pageIndex();
        updateHalTerakhir(book.BookId, *lastPage);
    }

    const int position = indexOfToken(book.Token);
    if (position >= 0) {
        QWidget* tab = PageControl1->widget(position);
        quietTabChange_ = true;
        PageControl1->removeTab(position);
        delete tab;
        quietTabChange_ = false;
        books_.removeAt(position);
        currentView_ = nullptr;
        const int remaining = PageControl1->count();
        if (remaining > 0) {
            setActiveTabQuietly((position + 1) % remaining);
            PageControl1Change();
        }
    }
    closing_ = false;

    startCloseBookSync(CloseBookSync{book.BookId, book.ReadingId, ctx_.user.UserId, lastPage}, *ctx_.prompts,
                       annotations_);
}

void ReaderArea::ZoomChange(int index) {
    OpenBook* b = activeBook();
    if (!b)
        return;
    currentView_ = GetActivePdfView();
    if (!currentView_)
        return;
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
    b->ZoomIndex = QString::number(index);
}

void ReaderArea::edPageClick() {
    edPage->clear();
}

void ReaderArea::edPageKeyPress(QChar key) {
    if (edPage->text().isEmpty() || !activeBook() || key != QChar(13))
        return;
    currentView_ = GetActivePdfView();
    bool ok = false;
    const qint64 n = edPage->text().trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        ShowMessageBox(*ctx_.prompts, QStringLiteral("Harus Diisi Angka"), QStringLiteral("Perhatian"));
        return;
    }
    // The view keeps the index within the book.
    if (currentView_)
        currentView_->setPageIndex(static_cast<int>(std::max<qint64>(n - 1, std::numeric_limits<int>::min())));
}

void ReaderArea::btnPrevPageClick() {
    if (!activeBook())
        return;
    currentView_ = GetActivePdfView();
    if (currentView_ && currentView_->pageIndex() != 0)
        currentView_->setPageIndex(currentView_->pageIndex() - 1);
}

void ReaderArea::btnNextPageClick() {
    const OpenBook* b = activeBook();
    if (!b)
        return;
    currentView_ = GetActivePdfView();
    // The limit is the service's page total, and only an equal page stops.
    const int total = b->PageTotal.toInt();
    if (currentView_ && currentView_->pageIndex() != total - 1)
        currentView_->setPageIndex(currentView_->pageIndex() + 1);
}

void ReaderArea::PDFViewPageChange() {
    // Whichever view changed page, the box shows the active tab's view.
    view::PdfView* v = GetActivePdfView();
    OpenBook* b = activeBook();
    if (!v || !b)
        return;
    const QString page = QString::number(v->pageIndex() + 1);
    edPage->setText(page + QLatin1Char('/') + b->PageTotal);
    b->CurrentPage = page;
}

void ReaderArea::btnSelectClick() {
    OpenBook* b = activeBook();
    if (!b)
        return;
    view::PdfView* v = GetActivePdfView();
    const bool on = !OpenBook::isOn(b->SelectFlag);
    b->SelectFlag = on ? QStringLiteral("1") : QStringLiteral("0");
    btnSelect->setPicture(on ? QStringLiteral("select1") : QStringLiteral("select0"));
    if (v)
        v->setAllowUserTextSelection(on);
}

void ReaderArea::updateHalTerakhir(const QString& idkonten, int halaman) {
    lastpage::updateHalTerakhir(ctx_.UniCon, *ctx_.prompts, ctx_.user.UserId, idkonten, halaman);
}

void ReaderArea::ambilHalTerakhir(view::PdfView* pdfView, const QString& idkonten) {
    if (!pdfView)
        return;
    // The answer belongs to the tab that holds the view; a tab closed meanwhile is not asked about.
    const OpenBook* owner = bookOfView(pdfView);
    const quint64 token = owner ? owner->Token : 0;
    Prompts* prompts = ctx_.prompts;
    const QString userId = ctx_.user.UserId;
    QPointer<view::PdfView> target(pdfView);
    tasks::runThen(
        &lastPagePool_, [prompts, userId, idkonten] { return lastpage::fetchLastPage(*prompts, userId, idkonten); },
        pdfView, [this, target, token](int page) { OnLastPageFetched(target, token, page); });
}

void ReaderArea::OnLastPageFetched(const QPointer<view::PdfView>& pdfView, quint64 token, int page) {
    // The tab may have closed while the service answered: then there is nothing to offer.
    if (page == 0 || !pdfView || indexOfToken(token) < 0)
        return;
    const PromptAnswer answer = ctx_.prompts->confirm(QStringLiteral("Mulai dari halaman terakhir yang anda baca?"),
                                                      QStringLiteral("Confirm"), PromptButtons::OkCancel);
    // The question runs the event loop, so the tab may have closed while it was shown.
    if (answer == PromptAnswer::Ok && pdfView && indexOfToken(token) >= 0)
        pdfView->setPageIndex(page);
}

void ReaderArea::waitForLastPageQueries() {
    lastPagePool_.waitForDone();
}

bool ReaderArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edPage) {
        if (event->type() == QEvent::MouseButtonPress) {
            edPageClick();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                edPageKeyPress(QChar(13));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
