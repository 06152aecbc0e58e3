#pragma once

#include <QWidget>

// The search results window of the open book.
class FormSearch : public QWidget {
    Q_OBJECT
public:
    explicit FormSearch(QWidget* parent = nullptr);
};
