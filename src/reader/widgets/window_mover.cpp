#include "widgets/window_mover.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void WindowMover::press(QWidget* window, QMouseEvent* event) {
    event->accept();
    if (window->windowHandle() && window->windowHandle()->startSystemMove())
        return;
    moving_ = true;
    grab_ = event->globalPosition().toPoint() - window->frameGeometry().topLeft();
}

void WindowMover::move(QWidget* window, QMouseEvent* event) {
    event->accept();
    if (moving_ && event->buttons() != Qt::NoButton)
        window->move(event->globalPosition().toPoint() - grab_);
}

void WindowMover::release(QMouseEvent* event) {
    event->accept();
    moving_ = false;
}
