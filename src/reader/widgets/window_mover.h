#pragma once

#include <QObject>
#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window dragged by its title strip or any bare part: the window system moves
// it where it can, else the window follows the mouse. It watches the mouse events that reach the
// window itself (those no child took) and is owned by the window.
class WindowMover : public QObject {
public:
    explicit WindowMover(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(QMouseEvent* event);
    void move(QMouseEvent* event);

    QWidget* window_;
    bool moving_ = false;
    QPoint grab_;
};
