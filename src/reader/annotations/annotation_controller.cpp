#include "annotations/annotation_controller.h"

#include "annotations/annotation_store.h"
#include "annotations/note_font.h"
#include "annotations/note_window.h"
#include "books/book_tab.h"
#include "books/reader_area.h"
#include "books/reader_toolbar.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "store/database.h"
#include "store/user_store.h"
#include "view/pdf_view.h"

#include <QPainter>
#include <QTimer>

using annot::AnnotationSwitches;
using annot::AnnRect;
using annot::SwitchButton;

namespace {

AnnotationSwitches switchesOf(const OpenBook& b) {
    return {b.ViewFlag, b.SquareFlag, b.TextFlag};
}

} // namespace

AnnotationController::AnnotationController(Prompts& prompts, Database& db, const SignedInUser& user,
                                           ReaderArea& area, QObject* parent)
    : QObject(parent), prompts_(prompts), db_(db), user_(user), area_(area),
      notes_(std::make_unique<NoteWindow>(
          prompts, db, user,
          [this](const QString& bookId, int page, int type, AnnRect pageRect, AnnRect box) {
              SimpanAnnotasiPersegi(bookId, page, type, pageRect, box);
          })),
      painter_([this](const QString& text) {
          // Shown after the paint that found it, never from inside a paint.
          QTimer::singleShot(0, this, [this, text] { prompts_.warn(text); });
      }) {
    ReaderToolBar& bar = area.toolBar();
    connect(&bar, &ReaderToolBar::squareClicked, this, &AnnotationController::btnSquareClick);
    connect(&bar, &ReaderToolBar::textClicked, this, &AnnotationController::btnTextClick);
    connect(&bar, &ReaderToolBar::viewClicked, this, &AnnotationController::btnViewClick);
    connect(&bar, &ReaderToolBar::deleteAnnotationsClicked, this,
            &AnnotationController::btnHapusAnotasiClick);
    connect(&area, &ReaderArea::PDFViewMouseDown, this, &AnnotationController::PDFViewMouseDown);
    connect(&area, &ReaderArea::PDFViewMouseMove, this, &AnnotationController::PDFViewMouseMove);
    connect(&area, &ReaderArea::PDFViewMouseUp, this, &AnnotationController::PDFViewMouseUp);
    connect(&area, &ReaderArea::PDFViewPagePaint, this, &AnnotationController::PDFViewPagePaint,
            Qt::DirectConnection);
}

AnnotationController::~AnnotationController() = default;

void AnnotationController::btnSquareClick() {
    toggle(SwitchButton::Square);
}
void AnnotationController::btnTextClick() {
    toggle(SwitchButton::Text);
}
void AnnotationController::btnViewClick() {
    toggle(SwitchButton::View);
}

void AnnotationController::toggle(SwitchButton button) {
    OpenBook* book = area_.activeBook();
    if (!book)
        return;
    const annot::ToggleResult r = annot::toggleSwitch(switchesOf(*book), button);
    book->ViewFlag = r.switches.view;
    book->SquareFlag = r.switches.square;
    book->TextFlag = r.switches.text;
    area_.showActiveSwitches();
    // While a drawing mode is on, a left drag draws its band and selects no text.
    if (view::PdfView* v = area_.GetActivePdfView())
        v->setSelectionSuspended(r.switches.square || r.switches.text);
    if (r.repaint)
        if (view::PdfView* v = area_.GetActivePdfView())
            v->repaintNow();
}

void AnnotationController::drawBand(view::PdfView* v) {
    const QRect band = dragRect_.outline();
    v->setTransientOverlay([band](QPainter& p) {
        // A dotted frame that inverts what lies under it, like a focus rectangle.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(band);
    });
}

void AnnotationController::PDFViewMouseDown(view::PdfView*, Qt::MouseButton button, Qt::KeyboardModifiers,
                                            QPoint pos) {
    const OpenBook* book = area_.activeBook();
    if (!book || button != Qt::LeftButton)
        return;
    if (notes_->isVisible())
        notes_->hide();
    if (!book->SquareFlag && !book->TextFlag)
        return;
    view::PdfView* v = area_.GetActivePdfView();
    if (!v)
        return;
    dragView_ = v;
    dragging_ = true;
    dragRect_ = {pos.x(), pos.y(), pos.x(), pos.y()};
    dragStartX_ = pos.x();
    dragStartY_ = pos.y();
    drawBand(v);
}

void AnnotationController::PDFViewMouseMove(view::PdfView*, Qt::MouseButtons, Qt::KeyboardModifiers,
                                            QPoint pos) {
    // The reader area has already counted the movement as reading.
    if (!area_.activeBook() || !dragging_ || BookTab::ofView(dragView_) != area_.activeTab())
        return;
    dragRect_.right = pos.x();
    dragRect_.bottom = pos.y();
    if (dragView_)
        drawBand(dragView_);
}

void AnnotationController::PDFViewMouseUp(view::PdfView*, Qt::MouseButton button, Qt::KeyboardModifiers,
                                          QPoint pos) {
    if (button != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    QPointer<view::PdfView> v = dragView_;
    const OpenBook* book = area_.activeBook();
    if (!v || !book)
        return;
    // A drag belongs to the page it was drawn on: when another tab came to the front meanwhile
    // (Ctrl+Tab), it ends here and stores nothing under the other book.
    if (BookTab::ofView(v) != area_.activeTab()) {
        v->clearTransientOverlay();
        return;
    }
    // The tab of the drag; a question below runs the event loop and the tab may close meanwhile.
    QPointer<BookTab> tab = area_.activeTab();
    const QString bookId = QString::number(book->BookId);
    const AnnRect dragged{dragStartX_, dragStartY_, pos.x(), pos.y()};

    if (book->SquareFlag) {
        v->clearTransientOverlay();
        const PromptAnswer answer = prompts_.confirm(QStringLiteral("Simpan Box Highlight?"),
                                                     QStringLiteral("Confirm"), PromptButtons::YesNo);
        // The question runs the event loop: the tab may have closed meanwhile.
        if (answer == PromptAnswer::Yes && v) {
            dragRect_ = dragged;
            dragPageRect_ = AnnRect::fromQRect(v->GetPageRect());
            SimpanAnnotasiPersegi(bookId, v->pageIndex(), 0, dragPageRect_, dragRect_);
            // The page is painted again from what is stored: a frame drawn only over the last
            // picture would vanish under the next band or overlay.
            v->repaintNow();
        }
        // Each switch-on serves one drag, whatever the answer.
        if (tab && area_.activeTab() == tab && tab->book().SquareFlag)
            btnSquareClick();
    }

    if (v && tab && area_.activeTab() == tab && tab->book().TextFlag) {
        v->clearTransientOverlay();
        notes_->handOver(v, dragged, bookId);
        notes_->show();
        notes_->raise();
        btnTextClick();
    }
}

void AnnotationController::PDFViewPagePaint(view::PdfView* sender, QPainter* painter, QRect pageRect) {
    // Each view paints the annotations of its own tab, so a view painting behind another tab
    // never shows the active book's rows.
    const OpenBook* book = area_.bookOfView(sender);
    if (!book || !painter || !book->ViewFlag)
        return;
    const annot::AnnotationPainter::Outcome outcome = painter_.paint(
        *painter, db_,
        {QString::number(book->BookId), user_.UserId, sender->pageIndex(), AnnRect::fromQRect(pageRect)});
    if (outcome.lastNoteFont)
        annot::setCanvasFont(sender, {*outcome.lastNoteFont, outcome.lastNoteColor});
}

void AnnotationController::SimpanAnnotasiPersegi(const QString& idkonten, int pageIndex, int ann_type,
                                                 AnnRect page_rect, AnnRect an_rect) {
    try {
        annot::insertRectangleRow(db_, user_.UserId, idkonten, pageIndex, ann_type, page_rect, an_rect);
    } catch (const std::exception& e) {
        qCWarning(lcAnnotations) << "storing a highlight failed:" << e.what();
        prompts_.warn(QStringLiteral("[E019] - Syntax Error"));
    }
}

void AnnotationController::btnHapusAnotasiClick() {
    if (!area_.activeBook())
        return;
    if (prompts_.confirm(QStringLiteral("Anotasi Di Halaman Ini Akan Dihapus. Lanjut ?"),
                         QStringLiteral("Confirm"), PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    // The question runs the event loop: the tab may have closed meanwhile.
    const OpenBook* book = area_.activeBook();
    if (!book)
        return;
    view::PdfView* v = area_.CurrentView();
    if (!v)
        v = area_.GetActivePdfView();
    QString cause;
    QString shown;
    try {
        annot::deletePageAnnotations(db_, user_.UserId, QString::number(book->BookId), v->pageIndex());
    } catch (const DbError& e) {
        cause = QString::fromUtf8(e.what());
        shown = e.reason();
    } catch (const std::exception& e) {
        cause = shown = QString::fromUtf8(e.what());
    }
    v->repaintNow();
    if (!cause.isEmpty()) {
        // The user is told the failure's own message, as a delete has always reported it; the
        // statement that failed goes only to the log.
        qCWarning(lcAnnotations) << "deleting a page's annotations failed:" << cause;
        prompts_.message(shown);
    }
}
