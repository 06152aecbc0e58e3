#pragma once

#include "books/open_book.h"
#include "books/pending_book.h"
#include "reading/reading_state.h"
#include "view/pdf_view.h"

#include <QList>
#include <QPainter>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QThreadPool>
#include <QWidget>
#include <memory>

class AnnotationHooks;
class IndexHooks;
class ImageButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QToolButton;
struct ReaderContext;

// The reader area of the main window: the title bar, the tool bar, one tab per open book with its
// page view, and the indexing strip. It owns the open books (OpenBooks, in tab order) and the
// handlers that page, zoom and switch tabs. Everything here runs on the GUI thread.
class ReaderArea : public QWidget {
    Q_OBJECT
public:
    explicit ReaderArea(ReaderContext& ctx, QWidget* parent = nullptr);
    ~ReaderArea() override;

    // The collaborators of later features; both default to doing nothing.
    void setAnnotationHooks(std::shared_ptr<AnnotationHooks> hooks);
    void setIndexHooks(std::shared_ptr<IndexHooks> hooks);
    ReadingState& readingState() { return reading_; }

    // Opens the book the record describes from fname (a PDF in the content folder) in a new tab.
    void prosesJQVFile(const PendingBook& book, const QString& fname);
    // Brings the title, pictures, zoom choice and page box in line with the active tab.
    void PageControl1Change();
    // The active tab's page view; nullptr with no tab or when the tab has none.
    view::PdfView* GetActivePdfView() const;
    // Closes the active tab; nothing without one.
    void btnCloseBookClick();

    const QList<OpenBook>& OpenBooks() const { return books_; }
    // Tabs whose page view loaded its book, less every close.
    int OpenBookCount() const { return openBookCount_; }
    int activeIndex() const;
    OpenBook* activeBook();
    // The book of the tab that holds the view (not necessarily the active tab), or none.
    const OpenBook* bookOfView(const view::PdfView* v) const;
    // The book ids of the open tabs, for a task to take along when it starts.
    QStringList openBookIds() const;
    view::PdfView* CurrentView() const { return currentView_; }
    void setCurrentView(view::PdfView* v) { currentView_ = v; }

    // Page navigation and view settings of the active tab.
    void ZoomChange(int index);
    void edPageClick();
    void edPageKeyPress(QChar key);
    void btnPrevPageClick();
    void btnNextPageClick();
    void PDFViewPageChange();
    void btnSelectClick();

    // The last page read: the local bookmark of the signed-in user, and the offer of the page the
    // service remembers when a book opens.
    void updateHalTerakhir(const QString& idkonten, int halaman);
    void ambilHalTerakhir(view::PdfView* pdfView, const QString& idkonten);
    // Waits for the last-page questions in flight (for an orderly end and for tests).
    void waitForLastPageQueries();

    // Title bar.
    QWidget* Panel3 = nullptr;
    ImageButton* btnBack = nullptr;
    QLabel* labelJudul = nullptr;
    ImageButton* btnFullScreen = nullptr;
    // Tool bar.
    QWidget* Panel4 = nullptr;
    QComboBox* comboZoom = nullptr;
    QLineEdit* edPage = nullptr;
    QToolButton* btnPrevPage = nullptr;
    QToolButton* btnNextPage = nullptr;
    ImageButton* btnSelect = nullptr;
    ImageButton* btnSquare = nullptr;
    ImageButton* btnText = nullptr;
    ImageButton* btnView = nullptr;
    ImageButton* btnHapusAnotasi = nullptr;
    QLineEdit* ePencarianKata = nullptr;
    ImageButton* btnSearch = nullptr;
    ImageButton* btnCloseBook = nullptr;
    // The tabs and the indexing strip.
    QTabWidget* PageControl1 = nullptr;
    QWidget* panelIndexing = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

Q_SIGNALS:
    // Opening a book brings the reader area to the front of the main window.
    void readerToFrontRequested();
    // The events of every page view, for the annotation, painting and copy features.
    void PDFViewOnKeyUp(view::PdfView* sender, int key, Qt::KeyboardModifiers modifiers);
    void PDFViewMouseDown(view::PdfView* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void PDFViewMouseMove(view::PdfView* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void PDFViewMouseUp(view::PdfView* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // Emitted inside the view's paint, after the page: connect directly.
    void PDFViewPagePaint(view::PdfView* sender, QPainter* painter, QRect pageRect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitleBar();
    void buildToolBar();
    void bindView(view::PdfView* v);
    void setActiveTabQuietly(int index);
    int indexOfToken(quint64 token) const;
    void OnLastPageFetched(const QPointer<view::PdfView>& pdfView, quint64 token, int page);
    void hover(ImageButton* button, const QString& onEnter, const QString& onLeave);
    void switchHover(ImageButton* button, QString OpenBook::* flag, const QString& base);

    ReaderContext& ctx_;
    std::shared_ptr<AnnotationHooks> annotations_;
    std::shared_ptr<IndexHooks> index_;
    ReadingState reading_;

    QList<OpenBook> books_;
    int openBookCount_ = 0;
    QPointer<view::PdfView> currentView_;
    quint64 nextToken_ = 0;
    bool quietTabChange_ = false;
    bool closing_ = false;

    // Each last-page question gets a thread of its own, so a slow service holds up nothing else.
    QThreadPool lastPagePool_;
};
