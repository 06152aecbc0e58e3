#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window dragged by its title strip or any bare part: the window system moves
// it where it can, else the window follows the mouse. The window forwards its own mouse events.
class WindowMover {
public:
    void press(QWidget* window, QMouseEvent* event);
    void move(QWidget* window, QMouseEvent* event);
    void release(QMouseEvent* event);

private:
    bool moving_ = false;
    QPoint grab_;
};
