#include "annotations/notes_form.h"

NotesF::NotesF(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("NotesF"));
    setFixedSize(282, 229);
}
