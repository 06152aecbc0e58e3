#pragma once

#include <QWidget>

// The note window: the text and font of a note pinned to a page.
class NotesF : public QWidget {
    Q_OBJECT
public:
    explicit NotesF(QWidget* parent = nullptr);
};
