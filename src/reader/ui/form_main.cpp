#include "ui/form_main.h"

#include "app/reader_context.h"
#include "app/startup.h"
#include "books/reader_area.h"
#include "platform/process_starter.h"
#include "platform/prompts.h"
#include "service/post_request.h"
#include "service/update_check.h"
#include "ui/image_button.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

FormMain::FormMain(ReaderContext& ctx, QWidget* splash, Options options)
    : ctx_(ctx), splash_(splash), options_(options) {
    setObjectName(QStringLiteral("FormMain"));
    areas_ = new QStackedWidget(this);
    setCentralWidget(areas_);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* portalLayout = new QVBoxLayout(Panel1);
    portalLayout->setContentsMargins(0, 0, 0, 0);
    portalLayout->setSpacing(0);

    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAutoFillBackground(true);
    QPalette pal = Panel2->palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0)); // clSilver
    Panel2->setPalette(pal);
    auto* readerLayout = new QVBoxLayout(Panel2);
    readerLayout->setContentsMargins(0, 0, 0, 0);
    readerLayout->setSpacing(0);
    readerArea_ = new ReaderArea(ctx_, Panel2);
    readerLayout->addWidget(readerArea_);
    connect(readerArea_, &ReaderArea::readerToFrontRequested, this, &FormMain::bringReaderToFront);
    connect(readerArea_->btnFullScreen, &ImageButton::clicked, this, &FormMain::btnFullScreenClick);

    areas_->addWidget(Panel2);
    areas_->addWidget(Panel1);
    areas_->setCurrentWidget(Panel2);

    FormCreate();
}

FormMain::~FormMain() = default;

void FormMain::FormCreate() {
    setWindowTitle(QStringLiteral("TOLVA eResource"));
    try {
        if (runUpdateCheck(*ctx_.prompts, *ctx_.starter)) {
            terminateRequested_ = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        }
        makeFoldersStep(ctx_);
        deviceIdStep(ctx_);
        databaseStep(ctx_);
        // The page view library needs no folder of its own: Qt Pdf is linked in.
        if (options_.startupPauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(options_.startupPauseMs));
        bringPortalToFront();
        if (splash_)
            splash_->close();
    } catch (const std::exception&) {
        startupFailed_ = true;
        ShowMessageBox(*ctx_.prompts, QStringLiteral("[E002] - Error Running Application. Please Check Your Connection"),
                       QStringLiteral("Error"));
        // The splash must not stay open behind a window that failed to start.
        if (splash_)
            splash_->close();
    }
}

void FormMain::bringPortalToFront() {
    areas_->setCurrentWidget(Panel1);
}

void FormMain::bringReaderToFront() {
    areas_->setCurrentWidget(Panel2);
}

void FormMain::btnFullScreenClick() {
    FullScreenOn = !FullScreenOn;
    FullScreen();
}

void FormMain::FullScreen() {
    // Decided by the frame, not by FullScreenOn, so the two cannot drift apart.
    if (!(windowFlags() & Qt::FramelessWindowHint)) {
        SavedWindowState = windowState();
        SavedBounds = geometry();
        QScreen* monitor = screen();
        setWindowFlag(Qt::FramelessWindowHint, true);
        // The monitor's whole area, over any panel of the desktop.
        showFullScreen();
        if (monitor)
            setGeometry(monitor->geometry());
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        if (SavedWindowState & Qt::WindowMaximized) {
            showMaximized();
        } else {
            showNormal();
            setGeometry(SavedBounds);
        }
    }
}

bool FormMain::portalInFront() const {
    return areas_->currentWidget() == Panel1;
}

void FormMain::FormCloseQuery(bool& canClose) {
    // The window always closes: a run whose start-up failed must not be stuck open.
    ctx_.UniCon.close();
    canClose = true;
}

void FormMain::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}
