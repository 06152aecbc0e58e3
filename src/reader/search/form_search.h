#pragma once

#include "view/pdf_view.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class Database;
class Prompts;
class QLabel;
class QLineEdit;
class QAbstractTableModel;
class QTableView;
class QToolButton;

// The search window: the pages of a book whose stored text holds a word, listed in a grid; a
// double-click on a listed page shows that page in the searched book's view. A borderless window
// that the user moves by dragging its title strip or any bare part of it; made once, then shown
// and hidden. GUI thread only.
class FormSearch : public QWidget {
    Q_OBJECT
public:
    FormSearch(Prompts& prompts, Database& connection, QWidget* parent = nullptr);

    // The search started from the main window (its search box and button): the book and its
    // view become the search's, `text` goes into eSearching, the search runs and the window
    // shows unless it is showing already. An empty text or a book id that is not a number does
    // nothing. The view may close later: the search then goes on without highlighting.
    void searchFromMain(const QString& bookId, const QString& text, view::PdfView* view);
    // Looks up eSearching's text in the stored page texts of SearchBookId, lists the pages and
    // highlights the text as a whole word, in any letter case, in the searched view.
    void executeSearch();
    // A double-click on the grid's cell in (row, column), row 0 being the header row: shows the
    // listed page in the searched view.
    void sGridDblClickCell(int row, int column);
    void btnCloseClick();

    qint64 SearchBookId() const { return searchBookId_; }
    view::PdfView* SearchView() const { return searchView_; }
    // The grid as rows of cells, row 0 the headers ("Hal.", "Text"), then the hits, then one
    // empty row.
    int gridRowCount() const;
    QString Cells(int column, int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();

    // Object names: Panel1 (the title strip), Label1, eSearching, btnClose, sGrid.
    QWidget* titleStrip_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLineEdit* eSearching = nullptr;
    QToolButton* btnClose = nullptr;
    QTableView* sGrid = nullptr;
    QAbstractTableModel* hits_ = nullptr;
    Prompts* prompts_ = nullptr;
    Database* db_ = nullptr;
    qint64 searchBookId_ = 0;
    QPointer<view::PdfView> searchView_;
    bool placed_ = false;
};
