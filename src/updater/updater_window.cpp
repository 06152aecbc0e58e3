/*
 * Builds the fixed-size updater window and owns both the downloader and the logic that drives it.
 * The downloader's progress moves the bar directly, while the logic's signals set the progress
 * line and forward the quit request. The first show starts the run, and each close asks the logic.
 * On destruction the downloader ends first and the logic then removes leftovers.
 */
#include "updater/updater_window.h"

#include "net/downloader.h"
#include "updater/updater_logic.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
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

// Only the listed hints are used, so the title bar has minimize and close but no maximize; the
// size is also fixed below.
UpdaterWindow::UpdaterWindow(QStringList arguments, UpdaterPrompts& prompts, FileOpener& opener,
                             const QString& tempRoot, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      arguments_(std::move(arguments)), downloader_(std::make_unique<net::Downloader>()),
      logic_(std::make_unique<UpdaterLogic>(*downloader_, prompts, opener, tempRoot)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Selvor Updater"));
    setFont(segoe(15));
    setFixedSize(521, 81);

    caption_ = new QLabel(QStringLiteral("Downloading Update"), this);
    caption_->setObjectName(QStringLiteral("Label1"));
    caption_->setFont(segoe(13));
    caption_->move(16, 16);
    caption_->adjustSize();

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("clProgressBarDC1"));
    progressBar_->setGeometry(16, 39, 489, 17);
    // A range of 1000 gives tenths of a percent: 1536 of 3072 bytes sets 500.
    progressBar_->setRange(0, 1000);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);

    progressLine_ = new QLabel(QStringLiteral("0%"), this);
    progressLine_->setObjectName(QStringLiteral("Label2"));
    progressLine_->setFont(segoe(9));
    progressLine_->setGeometry(16, 60, 489, 14);
    progressLine_->clear();

    // The bar follows the download by itself; an unannounced size leaves it empty.
    connect(downloader_.get(), &net::Downloader::progress, progressBar_,
            [this](const net::DownloadProgress& p) {
                // A total of zero or less is skipped, which also avoids dividing by zero; min
                // keeps the value at 1000 if more arrives than announced.
                if (p.total > 0)
                    progressBar_->setValue(int(std::min<qint64>(1000, p.received * 1000 / p.total)));
            });
    connect(logic_.get(), &UpdaterLogic::progressLineChanged, progressLine_, &QLabel::setText);
    connect(logic_.get(), &UpdaterLogic::quitRequested, this, &UpdaterWindow::quitRequested);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

UpdaterWindow::~UpdaterWindow() {
    // The downloader waits for its worker, which removes the part file; then the folder is empty.
    logic_->disconnect(this);
    // Drops the downloader's connections so no late report reaches the logic or the bar while it
    // ends.
    downloader_->disconnect();
    downloader_.reset();
    // Only after the downloader is gone can no part file be written into the folder this removes.
    logic_->removeLeftovers();
}

void UpdaterWindow::abandon() {
    logic_->abandon();
}

void UpdaterWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent also fires when the window is restored from minimized, and the download must start
    // only once.
    if (shown_)
        return;
    shown_ = true;
    logic_->FormShow(arguments_);
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open after the user chose Cancel.
    if (logic_->FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

} // namespace updater
