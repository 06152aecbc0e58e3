#include "ui/form_splash.h"

#include "widgets/maximize.h"

#include <QApplication>
#include <QLabel>
#include <QResizeEvent>

// Above the other windows: the main window is shown, and paints its portal, under the splash,
// which a window manager would otherwise put below the newer window at once.
FormSplash::FormSplash(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormSplash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    logo_ = new QLabel(this);
    logo_->setPixmap(QPixmap(QStringLiteral(":/images/logo")));
    logo_->setFixedSize(350, 350);
    beta_ = new QLabel(QStringLiteral("BETA"), this);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    beta_->setFont(f);
    beta_->setStyleSheet(QStringLiteral("color: black;"));
    beta_->adjustSize();
}

void FormSplash::showNow() {
    ui::showMaximized(this);
    raise();
    // The event loop does not run yet: paint now so the splash is seen during start-up.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void FormSplash::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    logo_->move((width() - logo_->width()) / 2, (height() - logo_->height()) / 2);
    beta_->move(width() - beta_->width() - 8, height() - beta_->height() - 8);
}
