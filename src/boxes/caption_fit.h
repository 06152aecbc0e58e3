#pragma once

class QMessageBox;

namespace boxes {

// Widens a message box so that a window manager's title bar shows its whole caption: Qt sizes a
// box for its text and allows the caption only a little room, while a title bar also holds the
// window's icon and buttons. Call before the box is shown.
void fitCaption(QMessageBox& box);

} // namespace boxes
