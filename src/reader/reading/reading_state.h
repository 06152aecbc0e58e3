#pragma once

#include <QString>

// Whether the user is reading the open book or idle, as the reading report sends it. Lives on
// the GUI thread; a report task takes a copy of ReadingStatus when it starts.
struct ReadingState {
    // "1" reading, "0" idle; empty until the first book opens.
    QString ReadingStatus;
    // Seconds counted while a book is open since the mouse last moved over a page.
    int IdleSeconds = 0;

    // A book opened or the active tab changed: reading, without resetting the idle count.
    void markReading() { ReadingStatus = QStringLiteral("1"); }
    // The mouse moved over a page.
    void mouseMovedOverPage() {
        IdleSeconds = 0;
        ReadingStatus = QStringLiteral("1");
    }
};
