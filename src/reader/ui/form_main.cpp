#include "ui/form_main.h"

#include "annotations/annotation_sync.h"
#include "books/book_requests.h"
#include "books/book_tab.h"
#include "books/form_download.h"
#include "books/reader_area.h"
#include "books/reader_toolbar.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "portal/loading_strip.h"
#include "portal/portal_addresses.h"
#include "portal/portal_bridge.h"
#include "portal/portal_view.h"
#include "reading/book_info_copy.h"
#include "reading/reading_report.h"
#include "search/form_search.h"
#include "search/page_indexer.h"
#include "service/post_request.h"
#include "store/user_store.h"
#include "view/pdf_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

FormMain::FormMain(Prompts& prompts, PasswordStore& passwords, Startup& startup, SignedInUser& user,
                   QWidget* splash, Options options)
    : startupClock_(startup.clock), prompts_(prompts), passwords_(passwords), folders_(startup.folders),
      deviceId_(startup.deviceId), UniCon_(startup.database), user_(user), splash_(splash), options_(options),
      terminateRequested_(startup.terminateRequested), startupFailed_(startup.failed) {
    setObjectName(QStringLiteral("FormMain"));
    areas_ = new QStackedWidget(this);
    setCentralWidget(areas_);

    portalArea_ = new QWidget;
    portalArea_->setObjectName(QStringLiteral("Panel1"));
    auto* portalLayout = new QVBoxLayout(portalArea_);
    portalLayout->setContentsMargins(0, 0, 0, 0);
    portalLayout->setSpacing(0);

    readerPanel_ = new QWidget;
    readerPanel_->setObjectName(QStringLiteral("Panel2"));
    readerPanel_->setAutoFillBackground(true);
    QPalette pal = readerPanel_->palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0)); // clSilver
    readerPanel_->setPalette(pal);
    auto* readerLayout = new QVBoxLayout(readerPanel_);
    readerLayout->setContentsMargins(0, 0, 0, 0);
    readerLayout->setSpacing(0);

    areas_->addWidget(readerPanel_);
    areas_->addWidget(portalArea_);
    areas_->setCurrentWidget(readerPanel_);

    buildReaderArea();
    buildPortalArea();
    // Escape leaves full screen, whichever part of the window has the keyboard; it is free for
    // the window's own parts the rest of the time.
    leaveFullScreen_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leaveFullScreen_->setEnabled(false);
    connect(leaveFullScreen_, &QShortcut::activated, this, [this] {
        if (FullScreenOn)
            btnFullScreenClick();
    });
    FormCreate();
}

void FormMain::btnSearchClick(const QString& text) {
    BookTab* tab = readerArea_->activeTab();
    if (!tab || text.isEmpty())
        return;
    formSearch_->searchFromMain(QString::number(tab->book().BookId), text, tab->view());
}

FormMain::~FormMain() {
    // The browser goes first: none of its events may reach the bridge once it is gone.
    delete portal_;
    // A running download stops with its window and opens nothing.
    formDownload_.reset();
    // A build still running stops here and leaves its book unindexed for the next opening.
    readerArea_->dropIndexHooks();
    indexer_.reset();
}

void FormMain::buildPortalArea() {
    bridge_ =
        std::make_unique<PortalBridge>(prompts_, passwords_, UniCon_, user_, *books_,
                                       PortalBridge::Hooks{[this] { bringReaderToFront(); },
                                                           [this](const QString& script) {
                                                               if (portal_)
                                                                   portal_->page()->runJavaScript(script);
                                                           },
                                                           [this] { readerArea_->closeAllBooks(); }});
    if (options_.withPortal) {
        portal_ = new PortalView(portalArea_);
        portal_->setBridge(bridge_.get());
        portalArea_->layout()->addWidget(portal_);
        connect(portal_, &QWebEngineView::loadStarted, this, &FormMain::Chromium1LoadStart);
        connect(portal_, &QWebEngineView::loadFinished, this, &FormMain::Chromium1LoadEnd);
    }
    loadingStrip_ = new LoadingStrip(portalArea_);
    portalArea_->layout()->addWidget(loadingStrip_);
}

void FormMain::buildReaderArea() {
    // Without the start-up steps' database the books are opened without annotations and index.
    std::shared_ptr<AnnotationSync> sync;
    if (!startupFailed_) {
        // The annotation sync's tasks open their own connections on the same file.
        sync = AnnotationSync::create(prompts_, UniCon_, deviceId_, user_);
        indexer_ = std::make_shared<PageIndexer>(prompts_, UniCon_, UniCon_.path());
    }
    readerArea_ = new ReaderArea(prompts_, UniCon_, user_, sync, indexer_, readerPanel_);
    if (sync)
        connect(sync.get(), &AnnotationSync::annotationsReplaced, readerArea_, &ReaderArea::repaintBook);
    if (indexer_) {
        connect(indexer_.get(), &PageIndexer::indexingStarted, readerArea_, &ReaderArea::showIndexingStarted);
        connect(indexer_.get(), &PageIndexer::indexingProgress, readerArea_,
                &ReaderArea::showIndexingProgress);
        connect(indexer_.get(), &PageIndexer::indexingFinished, readerArea_, &ReaderArea::hideIndexing);
    }
    readerPanel_->layout()->addWidget(readerArea_);
    connect(readerArea_, &ReaderArea::readerToFrontRequested, this, &FormMain::bringReaderToFront);
    connect(&readerArea_->toolBar(), &ReaderToolBar::backClicked, this, &FormMain::btnBackClick);
    connect(&readerArea_->toolBar(), &ReaderToolBar::fullScreenClicked, this, &FormMain::btnFullScreenClick);
    readingReport_ = new ReadingReport(*readerArea_, readerArea_->readingState(), user_, this);
    // One copy menu for the whole program: its mode is kept across tabs.
    bookInfoCopy_ = new BookInfoCopy([area = readerArea_] { return area->activeBook(); }, prompts_, this);
    connect(readerArea_, &ReaderArea::PDFViewMouseDown, bookInfoCopy_, &BookInfoCopy::PDFViewMouseDown);
    connect(readerArea_, &ReaderArea::PDFViewOnKeyUp, bookInfoCopy_, &BookInfoCopy::PDFViewOnKeyUp);
    formDownload_ = std::make_unique<FormDownload>(prompts_);
    formSearch_ = std::make_unique<FormSearch>(prompts_, UniCon_);
    connect(&readerArea_->toolBar(), &ReaderToolBar::searchRequested, this, &FormMain::btnSearchClick);
    bookRequests_ =
        new BookRequests(prompts_, UniCon_, user_, folders_, deviceId_, *readerArea_, *formDownload_, this);
    books_ = bookRequests_;
}

void FormMain::setBookReader(BookReader& books) {
    books_ = &books;
    bridge_->setBookReader(books);
}

void FormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Leaving full screen shows the window again; the portal is loaded once, at the first show.
    // The splash stays above the window while its pause runs, also without a window manager
    // (which would keep it there by itself), but never above a box start-up shows.
    if (splash_ && splash_->isVisible() && !QApplication::activeModalWidget())
        splash_->raise();
    if (!shown_) {
        shown_ = true;
        if (!portalRequested_) {
            portalRequested_ = true;
            FormShow();
        }
        // Posted only now: a loop nested before the event loop (a message box, the keyring) would
        // take a request posted earlier and drop it, since no event loop runs yet to quit.
        if (terminateRequested_)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
    }
}

void FormMain::FormShow() {
    if (!portal_)
        return;
    bool passwordFound = false;
    const bool saved = LoadSavedUser(UniCon_, passwords_, user_, &passwordFound);
    // Without its password a saved user can't be signed in; the portal asks for it instead.
    portal_->load(saved && passwordFound ? portal::signInPageUrl(user_, deviceId_)
                                         : portal::startPageUrl(deviceId_));
}

void FormMain::Chromium1LoadStart() {
    if (bridge_->PortalIntroShown() == 0)
        loadingStrip_->setVisible(true);
}

void FormMain::notePortalShown() {
    if (splashDone_ && portalLoaded_ && !portalShownNoted_) {
        portalShownNoted_ = true;
        qCInfo(lcApp) << "portal shown";
    }
}

void FormMain::Chromium1LoadEnd() {
    portalLoaded_ = true;
    notePortalShown();
    if (loadingStrip_->isVisible())
        loadingStrip_->setVisible(false);
}

void FormMain::btnBackClick() {
    bringPortalToFront();
    if (FullScreenOn) {
        FullScreenOn = false;
        FullScreen();
    }
}

void FormMain::btnFullScreenClick() {
    FullScreenOn = !FullScreenOn;
    FullScreen();
}

void FormMain::FullScreen() {
    leaveFullScreen_->setEnabled(!(windowFlags() & Qt::FramelessWindowHint));
    if (!(windowFlags() & Qt::FramelessWindowHint)) {
        SavedWindowState = windowState();
        SavedBounds = geometry();
        QScreen* nearest = QGuiApplication::screenAt(frameGeometry().center());
        if (!nearest)
            nearest = screen();
        setWindowFlag(Qt::FramelessWindowHint, true);
        // A maximised window is held to the work area; the whole monitor needs a normal one.
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        setGeometry(nearest->geometry());
        show();
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        if (SavedWindowState & Qt::WindowMaximized) {
            showMaximized();
        } else {
            setGeometry(SavedBounds);
            show();
        }
    }
}

void FormMain::FormCreate() {
    setWindowTitle(QStringLiteral("TOLVA eResource"));
    if (startupFailed_) {
        // The splash must not stay open behind a window that failed to start.
        if (splash_)
            splash_->close();
        return;
    }
    try {
        // The portal goes to the front now, behind the splash, so it loads and paints while the
        // splash still shows its pause; the event loop keeps running meanwhile.
        bringPortalToFront();
        // The portal starts loading now, not at the first show: its browser process starts
        // while the window is still being made, and nothing of it shows before the splash goes.
        if (!portalRequested_) {
            portalRequested_ = true;
            FormShow();
        }
        // The splash shows for the pause in all, counted from the start of the start-up steps
        // (just after the splash appeared), not on top of the steps and the window's making.
        const qint64 left = options_.startupPauseMs - startupClock_.elapsed();
        if (left > 0)
            QTimer::singleShot(std::chrono::milliseconds(left), this, &FormMain::finishStartup);
        else
            finishStartup();
    } catch (const std::exception& e) {
        startupFailed_ = true;
        reportStartupFailure(prompts_, e.what());
        if (splash_)
            splash_->close();
    }
}

void FormMain::finishStartup() {
    // Logged before the splash goes, so that whatever showed until this line had the splash on top.
    qCInfo(lcApp) << "closing the splash";
    if (splash_)
        splash_->close();
    splashDone_ = true;
    notePortalShown();
}

void FormMain::bringPortalToFront() {
    areas_->setCurrentWidget(portalArea_);
}

void FormMain::bringReaderToFront() {
    areas_->setCurrentWidget(readerPanel_);
    // The download window took the keyboard for its Escape; the book that opens takes it back.
    activateWindow();
}

bool FormMain::portalInFront() const {
    return areas_->currentWidget() == portalArea_;
}

void FormMain::FormCloseQuery(bool& canClose) {
    // Each open book closes as its close button would close it: the last page is stored and its
    // close task (last page and annotations to the service) queued, which the end of the program
    // waits for a bounded time. The window always closes: a run whose start-up failed must not be
    // stuck open.
    if (UniCon_.isOpen())
        readerArea_->closeAllBooks();
    UniCon_.close();
    canClose = true;
}

void FormMain::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose); // always true: the window can always be closed
    event->accept();
    // Closing the main window ends the program, also while the download or note window shows.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
