#pragma once

#include <QScreen>
#include <QWidget>

namespace ui {

// Maximises a window; without a window manager "maximised" means nothing, so the window is first
// given its screen's available area all the same.
inline void showMaximized(QWidget* window) {
    if (QScreen* screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    window->showMaximized();
}

} // namespace ui
