#pragma once

#include "annotations/annotation_painter.h"
#include "annotations/annotation_rect.h"
#include "annotations/annotation_switches.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <memory>

class Database;
class NoteWindow;
class Prompts;
struct SignedInUser;
class QPainter;
class ReaderArea;
struct OpenBook;

namespace view {
class PdfView;
}

// Annotations on the pages of the reader area: the three switches of the active tab, the
// rectangle and note drags on its page view, the deletion of a page's annotations, and the
// painting of the stored rows whenever a page view paints. GUI thread only.
class AnnotationController : public QObject {
    Q_OBJECT
public:
    // Makes the note window, whose notes' frames are stored through SimpanAnnotasiPersegi.
    AnnotationController(Prompts& prompts, Database& db, const SignedInUser& user, ReaderArea& area,
                         QObject* parent = nullptr);
    ~AnnotationController() override;

    NoteWindow& notes() const { return *notes_; }

    void btnSquareClick();
    void btnTextClick();
    void btnViewClick();
    void btnHapusAnotasiClick();

    void PDFViewMouseDown(view::PdfView* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                          QPoint pos);
    void PDFViewMouseMove(view::PdfView* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                          QPoint pos);
    void PDFViewMouseUp(view::PdfView* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                        QPoint pos);
    void PDFViewPagePaint(view::PdfView* sender, QPainter* painter, QRect pageRect);

    // Inserts one rectangle row for the signed-in user; a failure is shown as a warning and the
    // caller goes on.
    void SimpanAnnotasiPersegi(const QString& idkonten, int pageIndex, int ann_type, annot::AnnRect page_rect,
                               annot::AnnRect an_rect);

    bool Dragging() const { return dragging_; }
    annot::AnnRect DragRect() const { return dragRect_; }

private:
    void toggle(annot::SwitchButton button);
    void drawBand(view::PdfView* view);

    Prompts& prompts_;
    Database& db_;
    const SignedInUser& user_;
    ReaderArea& area_;
    std::unique_ptr<NoteWindow> notes_;
    annot::AnnotationPainter painter_;

    // The view of the drag in progress; it may close while a question is shown.
    QPointer<view::PdfView> dragView_;
    bool dragging_ = false;
    int dragStartX_ = 0;
    int dragStartY_ = 0;
    annot::AnnRect dragRect_;
    annot::AnnRect dragPageRect_;
};
