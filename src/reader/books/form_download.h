#pragma once

#include <QWidget>

// The book download window: borderless, shown while a book file is fetched.
class FormDownload : public QWidget {
    Q_OBJECT
public:
    explicit FormDownload(QWidget* parent = nullptr);
};
