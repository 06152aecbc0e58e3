/*
 * Filters the mouse events of the window itself. A press asks the window system to move the
 * window; when it cannot, the press records a grab offset that later moves use, and a release ends
 * the manual move.
 */
#include "widgets/window_mover.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowMover::WindowMover(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool WindowMover::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<QMouseEvent*>(event));
        // Returning true stops these events before the window's own handlers.
        return true;
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        event->accept();
        moving_ = false;
        return true;
    default:
        return false;
    }
}

void WindowMover::press(QMouseEvent* event) {
    event->accept();
    if (window_->windowHandle() && window_->windowHandle()->startSystemMove())
        return;
    moving_ = true;
    // The offset is taken from the frame's top left, which is what move() places, so the grabbed
    // point stays under the mouse.
    grab_ = event->globalPosition().toPoint() - window_->frameGeometry().topLeft();
}

void WindowMover::move(QMouseEvent* event) {
    event->accept();
    if (moving_ && event->buttons() != Qt::NoButton)
        window_->move(event->globalPosition().toPoint() - grab_);
}
