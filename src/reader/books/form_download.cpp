#include "books/form_download.h"

FormDownload::FormDownload(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormDownload"));
    setFixedSize(631, 64);
}
