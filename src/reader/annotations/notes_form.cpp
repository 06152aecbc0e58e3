/*
 * Runs a frameless note window that gets its reader context and rectangle saver from setup after
 * construction; until setup is called, Simpan stores nothing. Simpan measures the note as one line
 * in the view's canvas font, hands the view a painter callback that draws the new box and text,
 * and then saves the rectangle row and the note row. The Note* fields set by handOver and by
 * Simpan are shared with SimpanText. The window moves itself by mouse drags handled in its own
 * press, move and release events.
 */
#include "annotations/notes_form.h"

#include "annotations/annotation_painter.h"
#include "annotations/annotation_store.h"
#include "app/reader_context.h"
#include "platform/prompts.h"
#include "store/database.h"
#include "view/pdf_view.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

using annot::AnnRect;

namespace {

QFont pixelFont(const QString& family, int px) {
    QFont f(family);
    f.setPixelSize(px);
    return f;
}

QPushButton* button(const QString& text, QRect geometry, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(geometry);
    return b;
}

} // namespace

// The window is built with no context, so setup has to follow before a note can be stored.
NotesF::NotesF(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("NotesF"));
    setFixedSize(282, 229);
    setFont(pixelFont(QStringLiteral("Tahoma"), 11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, annot::toQColor(annot::colors::clBtnFace));
    setPalette(pal);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 282, 33);
    Panel1->setAutoFillBackground(true);
    QPalette strip = Panel1->palette();
    strip.setColor(QPalette::Window, annot::toQColor(annot::colors::clBtnShadow));
    Panel1->setPalette(strip);

    Label1 = new QLabel(QStringLiteral("Insert Text"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(pixelFont(QStringLiteral("Segoe UI"), 14));
    QPalette white = Label1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(white);
    Label1->move(13, 7);
    Label1->adjustSize();
    // The title's text belongs to the strip: a press on it moves the window too.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Button4 = button(QStringLiteral("Font"), {230, 5, 41, 25}, Panel1);
    Button4->setObjectName(QStringLiteral("Button4"));

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setGeometry(8, 38, 261, 147);
    RichEdit1->setAcceptRichText(false);
    QPalette pale = RichEdit1->palette();
    // The high byte is zero, so these bytes are used as plain red, green and blue, not looked up
    // in the palette.
    pale.setColor(QPalette::Base, annot::toQColor(11793655));
    RichEdit1->setPalette(pale);

    Button1 = button(QStringLiteral("Simpan"), {8, 191, 75, 25}, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = button(QStringLiteral("Batal"), {194, 191, 75, 25}, this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2})
        b->setFont(pixelFont(QStringLiteral("Segoe UI"), 13));

    connect(Button1, &QPushButton::clicked, this, &NotesF::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &NotesF::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &NotesF::Button4Click);

    // Applies the default NoteFont so the editor and editorFont_ agree before any font is chosen.
    setEditorFont(editorFont_);
    chooser_ = std::make_unique<annot::QtFontChooser>();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

NotesF::~NotesF() = default;

// The context is kept by pointer and must outlive the window; calling setup again replaces both
// the context and the saver.
void NotesF::setup(ReaderContext& ctx, RectangleSaver saveRectangle) {
    ctx_ = &ctx;
    saveRectangle_ = std::move(saveRectangle);
}

void NotesF::setFontChooser(std::unique_ptr<annot::FontChooser> chooser) {
    chooser_ = std::move(chooser);
}

// The view must not be null; the page rectangle and canvas font are copied so a save still works
// after the view closes.
void NotesF::handOver(view::PdfView* view, AnnRect rect, const QString& bookId) {
    NoteView = view;
    NoteRect = rect;
    NotePageIndex = view->pageIndex();
    NoteBookId = bookId;
    NotePageRect = AnnRect::fromQRect(view->GetPageRect());
    NoteCanvasFont = annot::canvasFont(view);
}

void NotesF::setEditorFont(const annot::NoteFont& font) {
    editorFont_ = font;
    RichEdit1->setFont(font.toQFont());
    QPalette pal = RichEdit1->palette();
    pal.setColor(QPalette::Text, annot::toQColor(font.color));
    RichEdit1->setPalette(pal);
}

void NotesF::Button1Click() {
    // The rich edit's lines end with CR LF, as the notes of other clients do.
    QString text = RichEdit1->toPlainText();
    // "a\nb" becomes "a\r\nb".
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    // The view may have closed with its tab while the window was open: then the note is stored
    // from what the drag handed over and nothing is drawn.
    view::PdfView* view = NoteView.data();
    // The view's canvas font is read again, as it may have changed since the hand-over.
    if (view)
        NoteCanvasFont = annot::canvasFont(view);
    const QFontMetrics fm(NoteCanvasFont.font);
    const QString line = annot::oneLine(text);
    const int w = fm.horizontalAdvance(line);
    const int h = fm.height();
    const AnnRect box{NoteRect.left, NoteRect.top, NoteRect.left + w + 2, NoteRect.top + h + 2};

    if (view) {
        // The callback captures copies of the box, font, line and ascent, so what it draws does
        // not depend on the window afterwards.
        const annot::CanvasFont canvas = NoteCanvasFont;
        const int ascent = fm.ascent();
        view->setTransientOverlay([box, canvas, line, ascent](QPainter& p) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(0, 0, 255), 1));
            p.drawRect(box.outline());
            p.setFont(canvas.font);
            p.setPen(canvas.color);
            // The baseline sits one ascent below the box top, so an ascent of 11 and a top of 200
            // put it at y 211, inside the 1-pixel blue frame.
            p.drawText(QPoint(box.left, box.top + ascent), line);
        });
    }

    // SimpanText stores these four fields, so they are set before it is called: the default font
    // gives "Tahoma", 8, "clWindowText" and "FFFF".
    NoteFontName = editorFont_.name;
    NoteFontSize = editorFont_.size();
    NoteFontColor = annot::ColorToString(editorFont_.color);
    NoteFontStyle = annot::FontStyleToText(editorFont_.style);

    // While the view is open its current page rectangle and page are used, otherwise the hand-over
    // values.
    const AnnRect pageRect = view ? AnnRect::fromQRect(view->GetPageRect()) : NotePageRect;
    const int pageNow = view ? view->pageIndex() : NotePageIndex;
    // Without a saver from setup, no rectangle row is written, but the note row is still
    // attempted.
    if (saveRectangle_)
        saveRectangle_(NoteBookId, NotePageIndex, 1, pageRect, box);
    SimpanText(NoteBookId, pageNow, 1, pageRect, box, text);
    RichEdit1->clear();
    hide();
}

void NotesF::SimpanText(const QString& idBukuDipakai, int pageIndex, int ann_type, AnnRect page_rect, AnnRect an_rect,
                        const QString& Text_Comment) {
    (void)ann_type;
    // With no context there is no database and no prompts, so nothing is stored and no message is
    // shown.
    if (!ctx_)
        return;
    try {
        annot::insertCommentRow(ctx_->UniCon, ctx_->user.UserId, idBukuDipakai, pageIndex, Text_Comment, page_rect,
                                an_rect, {NoteFontColor, NoteFontName, NoteFontSize, NoteFontStyle});
    } catch (const std::exception&) {
        ctx_->prompts->warn(QStringLiteral("[E021] - Error Saving Annotation"));
        return;
    }
    ctx_->prompts->message(QStringLiteral("Text Tersimpan"));
}

// Drops the typed text; the hand-over fields stay until the next handOver.
void NotesF::Button2Click() {
    RichEdit1->clear();
    hide();
}

void NotesF::Button4Click() {
    if (!chooser_)
        return;
    // The dialog opens with the font last confirmed in it, or the default at first; a cancel
    // changes nothing.
    const std::optional<annot::NoteFont> chosen = chooser_->choose(dialogFont_, this);
    if (!chosen)
        return;
    dialogFont_ = *chosen;
    setEditorFont(*chosen);
    // The colour is resolved now, so a system colour reaches the view as its current plain colour.
    NoteCanvasFont = {chosen->toQFont(), annot::toQColor(chosen->color)};
    if (view::PdfView* view = NoteView.data())
        annot::setCanvasFont(view, NoteCanvasFont);
}

void NotesF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activateWindow();
    RichEdit1->setFocus(Qt::ActiveWindowFocusReason);
}

// Presses that no child widget takes, including those on the title strip and its label, start a
// move. The cursor's offset from the frame's top-left is kept: a press at (500, 300) with the
// frame at (400, 250) keeps (100, 50).
void NotesF::mousePressEvent(QMouseEvent* event) {
    moving_ = true;
    grab_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void NotesF::mouseMoveEvent(QMouseEvent* event) {
    // The window moves only while a button is held and keeps that offset, so the cursor at (520,
    // 310) puts the frame at (420, 260).
    if (moving_ && event->buttons() != Qt::NoButton)
        move(event->globalPosition().toPoint() - grab_);
    event->accept();
}

void NotesF::mouseReleaseEvent(QMouseEvent* event) {
    // Ends the move, so later moves without a fresh press are ignored.
    moving_ = false;
    event->accept();
}
