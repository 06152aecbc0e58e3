#pragma once

#include "records/open_book.h"

#include <QWidget>

struct PendingBook;

namespace view {
class PdfView;
}

// One open book: its tab page, its page view and its state (OpenBook). A result that comes back
// after the tab closed checks a QPointer to its BookTab and is dropped.
class BookTab : public QWidget {
    Q_OBJECT
public:
    // The tab page is named "Tab_" + book id and its view "FCTRL" + book id; other features find
    // a book's tab and view by these names.
    explicit BookTab(const PendingBook& book, QWidget* parent = nullptr);

    OpenBook& book() { return book_; }
    const OpenBook& book() const { return book_; }
    view::PdfView* view() const { return view_; }
    // Whether the view shows the book (a tab whose file failed to load holds none).
    bool loaded() const;

    // The tab that holds the view, or nullptr.
    static BookTab* ofView(const QWidget* view);

private:
    OpenBook book_;
    view::PdfView* view_ = nullptr;
};
