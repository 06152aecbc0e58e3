/*
 * Paints the stored pixmap stretched over the whole button and turns mouse enter and leave events
 * into signals for the owner.
 */
#include "widgets/image_button.h"

#include "widgets/pictures.h"

#include <QPainter>

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ImageButton::setPicture(const QString& name) {
    picture_ = name;
    // pictures::get loads the picture store on first use; an unknown name gives a null pixmap,
    // which paints nothing.
    pixmap_ = pictures::get(name);
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!pixmap_.isNull())
        p.drawPixmap(rect(), pixmap_);
}

void ImageButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    Q_EMIT mouseEntered();
}

void ImageButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    Q_EMIT mouseLeft();
}
