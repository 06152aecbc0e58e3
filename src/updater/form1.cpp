/*
 * Builds the updater's fixed-size progress window and hands the work to UpdaterLogic, which drives
 * the downloader. Download progress feeds the bar directly, the logic's progress lines fill
 * Label2, and its quit request is passed on as this form's signal. The logic starts once, on the
 * first show, and the window closes only when the logic agrees.
 */
#include "updater/form1.h"

#include "net/downloader.h"
#include "updater/updater_logic.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace updater {

namespace {

QFont segoe(int pixels) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

Form1::Form1(QStringList arguments, UpdaterPrompts& prompts, FileOpener& opener, const QString& tempRoot,
             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      arguments_(std::move(arguments)), downloader_(std::make_unique<net::Downloader>()),
      logic_(std::make_unique<UpdaterLogic>(*downloader_, prompts, opener, tempRoot)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Selvor Updater"));
    setFont(segoe(15));
    setFixedSize(521, 81);

    Label1 = new QLabel(QStringLiteral("Downloading Update"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(segoe(13));
    Label1->move(16, 16);
    Label1->adjustSize();

    clProgressBarDC1 = new QProgressBar(this);
    clProgressBarDC1->setObjectName(QStringLiteral("clProgressBarDC1"));
    clProgressBarDC1->setGeometry(16, 39, 489, 17);
    // A range of 1000 gives tenth-of-a-percent steps: 1,500 of 4,000 bytes sets 1500 * 1000 / 4000
    // = 375.
    clProgressBarDC1->setRange(0, 1000);
    clProgressBarDC1->setValue(0);
    clProgressBarDC1->setTextVisible(false);

    Label2 = new QLabel(QStringLiteral("0%"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(segoe(9));
    Label2->setGeometry(16, 60, 489, 14);
    // Starts empty; the logic's progress lines fill it later.
    Label2->clear();

    // The bar follows the download by itself; an unannounced size leaves it empty.
    connect(downloader_.get(), &net::Downloader::progress, clProgressBarDC1, [this](const net::DownloadProgress& p) {
        if (p.total > 0)
            clProgressBarDC1->setValue(int(std::min<qint64>(1000, p.received * 1000 / p.total)));
    });
    connect(logic_.get(), &UpdaterLogic::progressLineChanged, Label2, &QLabel::setText);
    connect(logic_.get(), &UpdaterLogic::quitRequested, this, &Form1::quitRequested);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Form1::~Form1() {
    // The downloader waits for its worker, which removes the part file; then the folder is empty.
    logic_->disconnect(this);
    downloader_->disconnect();
    downloader_.reset();
    logic_->removeLeftovers();
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // shown_ makes FormShow run only once, even if the form is shown again.
    if (shown_)
        return;
    shown_ = true;
    logic_->FormShow(arguments_);
}

void Form1::closeEvent(QCloseEvent* event) {
    // FormCloseQuery decides whether the window may close; ignoring the event keeps it open.
    if (logic_->FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

} // namespace updater
