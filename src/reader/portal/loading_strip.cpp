/*
 * Lays out a fixed-height white strip of picture, caption and dots label, pushed left by a
 * trailing stretch. The constructor starts the dots timer itself, so callers only need to show or
 * hide the strip.
 */
#include "portal/loading_strip.h"

#include "portal/loading_dots.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace {

// A ring with a gap: the strip's picture.
QPixmap loadingPicture() {
    QPixmap pm(48, 52);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x66, 0x99), 4, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree: a 270-degree arc from twelve o'clock
    // counter-clockwise, leaving the gap in the top-right quarter.
    p.drawArc(QRectF(10, 12, 28, 28), 90 * 16, 270 * 16);
    return pm;
}

QFont stripFont() {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(15);
    return f;
}

} // namespace

LoadingStrip::LoadingStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("panelLoading"));
    setFixedHeight(52);
    // Needed for the palette's white Window colour to be painted behind the labels.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Image1"));
    // Same size as the pixmap and the strip's height, so the ring fills its cell exactly.
    picture_->setFixedSize(48, 52);
    picture_->setPixmap(loadingPicture());
    caption_ = new QLabel(QStringLiteral("Memuat Halaman"), this);
    caption_->setObjectName(QStringLiteral("Label1"));
    caption_->setFont(stripFont());
    labelLoading = new QLabel(QStringLiteral(". . . . . . . . . ."), this);
    labelLoading->setObjectName(QStringLiteral("labelLoading"));
    labelLoading->setFont(stripFont());
    row->addWidget(picture_);
    row->addWidget(caption_);
    row->addWidget(labelLoading);
    row->addStretch(1);
    // Hidden until a page starts loading.
    setVisible(false);

    TimerLoading = new QTimer(this);
    TimerLoading->setObjectName(QStringLiteral("TimerLoading"));
    TimerLoading->setInterval(500);
    connect(TimerLoading, &QTimer::timeout, this, &LoadingStrip::TimerLoadingTimer);
    TimerLoading->start();
}

void LoadingStrip::TimerLoadingTimer() {
    // nextLoadingDots advances tag_ in place, so each tick shows the next phase.
    labelLoading->setText(portal::nextLoadingDots(tag_));
}
