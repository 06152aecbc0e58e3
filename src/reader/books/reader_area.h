#pragma once

#include "reading/reading_state.h"
#include "reading/reading_tabs.h"
#include "records/open_book.h"
#include "records/pending_book.h"

#include <QList>
#include <QPainter>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <memory>

class AnnotationHooks;
class BookTab;
class Database;
class IndexHooks;
class LastPageOffer;
class Prompts;
class QProgressBar;
class QTabWidget;
class ReaderToolBar;
struct SignedInUser;

namespace view {
class PdfView;
}

// The reader area of the main window: the title and tool bars, one BookTab per open book (tab
// order is OpenBooks order), and the indexing strip. It opens and closes tabs and runs the
// handlers that page, zoom and switch them. Everything here runs on the GUI thread.
class ReaderArea : public QWidget, public ReadingTabs {
    Q_OBJECT
public:
    // The user is read when a tab opens or closes; start-up and the portal change it. The
    // annotation and index hooks (a null one does nothing) are told of every opened and closed book.
    ReaderArea(Prompts& prompts, Database& db, const SignedInUser& user,
               std::shared_ptr<AnnotationHooks> annotations = nullptr,
               std::shared_ptr<IndexHooks> index = nullptr, QWidget* parent = nullptr);
    ~ReaderArea() override;

    // Lets go of the index hooks at the end, so that a build still running stops with them.
    void dropIndexHooks();
    ReadingState& readingState() { return reading_; }
    ReaderToolBar& toolBar() const { return *toolBar_; }

    // Opens the book the record describes from fname (a PDF in the content folder) in a new tab.
    // Returns the tab, or nullptr when the book could not be shown (nothing is left open then).
    BookTab* prosesJQVFile(const PendingBook& book, const QString& fname);
    // Brings the title, pictures, zoom choice and page box in line with the active tab.
    void PageControl1Change();
    // The switch pictures of the tool bar, after a switch of the active tab changed.
    void showActiveSwitches();
    // The active tab's page view; nullptr with no tab.
    view::PdfView* GetActivePdfView() const;
    // Closes the active tab; nothing without one.
    void btnCloseBookClick();

    // The open tabs in tab order, and a copy of their books.
    QList<BookTab*> tabs() const;
    QList<OpenBook> OpenBooks() const;
    // Tabs whose page view shows its book.
    int OpenBookCount() const;
    int activeIndex() const override;
    BookTab* activeTab() const;
    OpenBook* activeBook();
    // The book of the tab that holds the view (not necessarily the active tab), or none.
    const OpenBook* bookOfView(const view::PdfView* v) const;
    // The book ids of the open tabs, for a task to take along when it starts.
    QStringList openBookIds() const;
    // The view the last tool-bar action or opened book used.
    view::PdfView* CurrentView() const;

    // Page navigation and view settings of the active tab.
    void ZoomChange(int index);
    void edPageKeyPress(QChar key);
    void btnPrevPageClick();
    void btnNextPageClick();
    void PDFViewPageChange();
    void btnSelectClick();

    // Repaints the page views that show the book (its annotations changed behind them).
    void repaintBook(const QString& bookId);

    // The tabs as the reading report sees them.
    int tabCount() const override;
    QString bookIdAt(int index) const override;
    QString readingIdAt(int index) const override;
    // Makes the tab active and closes it like the close button does.
    void closeTab(int index) override;
    // Closes every tab like the close button does, each with its last page and upload: at the end
    // of the program and when the user signs out.
    void closeAllBooks();

    // The local bookmark of the signed-in user.
    void updateHalTerakhir(const QString& idkonten, int halaman);
    // Waits for the last-page questions in flight (for an orderly end and for tests).
    void waitForLastPageQueries();

    // The indexing strip at the bottom (panelIndexing with ProgressBar1): shown while a book's
    // page texts are stored, its bar counting the pages done.
    void showIndexingStarted(int pageCount);
    void showIndexingProgress(int pagesDone);
    void hideIndexing();

Q_SIGNALS:
    // Opening a book brings the reader area to the front of the main window.
    void readerToFrontRequested();
    // A tab was opened (its view shows the book) or is about to be freed.
    void bookOpened(BookTab* tab);
    void bookClosing(BookTab* tab);
    // The events of every page view, for the annotation, painting and copy features.
    void PDFViewOnKeyUp(view::PdfView* sender, int key, Qt::KeyboardModifiers modifiers);
    void PDFViewMouseDown(view::PdfView* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                          QPoint pos);
    void PDFViewMouseMove(view::PdfView* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                          QPoint pos);
    void PDFViewMouseUp(view::PdfView* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                        QPoint pos);
    // Emitted inside the view's paint, after the page: connect directly.
    void PDFViewPagePaint(view::PdfView* sender, QPainter* painter, QRect pageRect);

private:
    void bindView(view::PdfView* v);
    void setActiveTabQuietly(int index);

    Prompts& prompts_;
    Database& db_;
    const SignedInUser& user_;
    std::shared_ptr<AnnotationHooks> annotations_;
    std::shared_ptr<IndexHooks> index_;
    ReadingState reading_;

    ReaderToolBar* toolBar_ = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* panelIndexing_ = nullptr;
    QProgressBar* progress_ = nullptr;
    LastPageOffer* lastPage_ = nullptr;
    QPointer<view::PdfView> currentView_;

    bool quietTabChange_ = false;
    bool closing_ = false;
};
