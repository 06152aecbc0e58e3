/*
 * Builds a book's tab page, with a page view that fills it without margins and with both named by
 * book id; ofView walks a widget's parents up to its BookTab.
 */
#include "books/book_tab.h"

#include "records/pending_book.h"
#include "view/pdf_view.h"

#include <QVBoxLayout>

BookTab::BookTab(const PendingBook& book, QWidget* parent)
    : QWidget(parent), book_(OpenBook::fromPending(book)) {
    setObjectName(QStringLiteral("Tab_") + QString::number(book_.BookId));
    view_ = new view::PdfView(this);
    view_->setObjectName(QStringLiteral("FCTRL") + QString::number(book_.BookId));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(view_);
}

bool BookTab::loaded() const {
    return view_->hasDocument();
}

BookTab* BookTab::ofView(const QWidget* view) {
    // Starts at the parent, so the widget passed in is never itself returned; a null view gives
    // nullptr.
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* tab = qobject_cast<BookTab*>(w))
            return tab;
    return nullptr;
}
