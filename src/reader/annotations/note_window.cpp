/*
 * Runs the frameless note window that follows a note drag on a page. handOver copies the view, the
 * drag's place, the page, the book, the page rectangle and the view's canvas font into public
 * fields. Simpan sizes the note's box from its one-line form measured in that canvas font, fills
 * the four NoteFont* fields, and saves the rectangle row and then the note row. Font changes the
 * editor's font and the view's canvas font together. Batal and Escape clear and hide; the window
 * is reused, not destroyed.
 */
#include "annotations/note_window.h"

#include "annotations/annotation_painter.h"
#include "annotations/annotation_store.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "store/database.h"
#include "store/user_store.h"
#include "view/pdf_view.h"
#include "widgets/window_mover.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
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

// Prompts, database and user are held by reference, so they must outlive the window.
NoteWindow::NoteWindow(Prompts& prompts, Database& db, const SignedInUser& user, RectangleSaver saveRectangle,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), prompts_(prompts), db_(db), user_(user),
      saveRectangle_(std::move(saveRectangle)) {
    // Pressing any bare part of the window, the title strip included, moves the window.
    new WindowMover(this);
    setObjectName(QStringLiteral("NotesF"));
    setFixedSize(282, 229);
    setFont(pixelFont(QStringLiteral("Tahoma"), 11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // clBtnFace is a system colour, so toQColor reads it from the application palette's Button
    // role.
    pal.setColor(QPalette::Window, annot::toQColor(annot::colors::clBtnFace));
    setPalette(pal);

    titleStrip_ = new QWidget(this);
    titleStrip_->setObjectName(QStringLiteral("Panel1"));
    titleStrip_->setGeometry(0, 0, 282, 33);
    titleStrip_->setAutoFillBackground(true);
    QPalette strip = titleStrip_->palette();
    strip.setColor(QPalette::Window, annot::toQColor(annot::colors::clBtnShadow));
    titleStrip_->setPalette(strip);

    titleLabel_ = new QLabel(QStringLiteral("Insert Text"), titleStrip_);
    titleLabel_->setObjectName(QStringLiteral("Label1"));
    titleLabel_->setFont(pixelFont(QStringLiteral("Segoe UI"), 14));
    QPalette white = titleLabel_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    titleLabel_->setPalette(white);
    titleLabel_->move(13, 7);
    titleLabel_->adjustSize();
    // The title's text belongs to the strip: a press on it moves the window too.
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

    fontButton_ = button(QStringLiteral("Font"), {230, 5, 41, 25}, titleStrip_);
    fontButton_->setObjectName(QStringLiteral("Button4"));

    editor_ = new QTextEdit(this);
    editor_->setObjectName(QStringLiteral("RichEdit1"));
    editor_->setGeometry(8, 38, 261, 147);
    // Pasted formatting is dropped, so the note is plain text and toPlainText in Simpan loses
    // nothing.
    editor_->setAcceptRichText(false);
    QPalette pale = editor_->palette();
    // The high byte is zero, so toQColor takes these bytes as plain red, green and blue, not as a
    // palette entry.
    pale.setColor(QPalette::Base, annot::toQColor(11793655));
    editor_->setPalette(pale);

    saveButton_ = button(QStringLiteral("Simpan"), {8, 191, 75, 25}, this);
    saveButton_->setObjectName(QStringLiteral("Button1"));
    cancelButton_ = button(QStringLiteral("Batal"), {194, 191, 75, 25}, this);
    cancelButton_->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {saveButton_, cancelButton_})
        b->setFont(pixelFont(QStringLiteral("Segoe UI"), 13));

    connect(saveButton_, &QPushButton::clicked, this, &NoteWindow::Button1Click);
    connect(cancelButton_, &QPushButton::clicked, this, &NoteWindow::Button2Click);
    connect(fontButton_, &QPushButton::clicked, this, &NoteWindow::Button4Click);

    // Puts the default NoteFont (Tahoma, 11 pixels, window-text colour) on the editor, so the
    // widget and editorFont_ agree before any font is chosen.
    setEditorFont(editorFont_);
    // setFontChooser can swap this; a null chooser leaves the Font button doing nothing.
    chooser_ = std::make_unique<annot::QtFontChooser>();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

NoteWindow::~NoteWindow() = default;

void NoteWindow::setFontChooser(std::unique_ptr<annot::FontChooser> chooser) {
    chooser_ = std::move(chooser);
}

// The view must not be null, as it is read at once. The page rectangle and canvas font are copied
// now so that a note can still be stored after the view is gone.
void NoteWindow::handOver(view::PdfView* view, AnnRect rect, const QString& bookId) {
    NoteView = view;
    NoteRect = rect;
    NotePageIndex = view->pageIndex();
    NoteBookId = bookId;
    NotePageRect = AnnRect::fromQRect(view->GetPageRect());
    NoteCanvasFont = annot::canvasFont(view);
}

// Keeps editorFont_, the font notes are stored with, in step with what the editor shows; the
// colour is applied through the palette's text role.
void NoteWindow::setEditorFont(const annot::NoteFont& font) {
    editorFont_ = font;
    editor_->setFont(font.toQFont());
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Text, annot::toQColor(font.color));
    editor_->setPalette(pal);
}

void NoteWindow::Button1Click() {
    // The rich edit's lines end with CR LF, as the notes of other clients do.
    QString text = editor_->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    // The view may have closed with its tab while the window was open: then the note is stored
    // from what the drag handed over and nothing is drawn.
    view::PdfView* view = NoteView.data();
    if (view)
        NoteCanvasFont = annot::canvasFont(view);
    const QFontMetrics fm(NoteCanvasFont.font);
    const QString line = annot::oneLine(text);
    const int w = fm.horizontalAdvance(line);
    const int h = fm.height();
    const AnnRect box{NoteRect.left, NoteRect.top, NoteRect.left + w + 2, NoteRect.top + h + 2};

    // SimpanText stores these four fields, so they must be set first: the default font gives
    // "Tahoma", 8, "clWindowText" and "FFFF".
    NoteFontName = editorFont_.name;
    NoteFontSize = editorFont_.size();
    NoteFontColor = annot::ColorToString(editorFont_.color);
    NoteFontStyle = annot::FontStyleToText(editorFont_.style);

    // While the view is open, its current page rectangle and page are used; otherwise the values
    // from the hand-over are used.
    const AnnRect pageRect = view ? AnnRect::fromQRect(view->GetPageRect()) : NotePageRect;
    const int pageNow = view ? view->pageIndex() : NotePageIndex;
    // The rectangle row is inserted before the note row.
    saveRectangle_(NoteBookId, NotePageIndex, 1, pageRect, box);
    SimpanText(NoteBookId, pageNow, 1, pageRect, box, text);
    // The window is only cleared and hidden, ready for the next note.
    editor_->clear();
    hide();
    // The page shows the stored note (and every other row of it) from now on, as each later
    // paint will.
    if (NoteView)
        NoteView->repaintNow();
}

// Inserts one note row for the signed-in user with the four NoteFont* fields as they stand. On an
// exception it logs, warns and returns without the saved message.
void NoteWindow::SimpanText(const QString& idBukuDipakai, int pageIndex, int ann_type, AnnRect page_rect,
                            AnnRect an_rect, const QString& Text_Comment) {
    (void)ann_type;
    try {
        annot::insertCommentRow(db_, user_.UserId, idBukuDipakai, pageIndex, Text_Comment, page_rect, an_rect,
                                {NoteFontColor, NoteFontName, NoteFontSize, NoteFontStyle});
    } catch (const std::exception& e) {
        qCWarning(lcAnnotations) << "storing a note failed:" << e.what();
        prompts_.warn(QStringLiteral("[E021] - Error Saving Annotation"));
        return;
    }
    prompts_.message(QStringLiteral("Text Tersimpan"));
}

void NoteWindow::Button2Click() {
    editor_->clear();
    hide();
}

void NoteWindow::Button4Click() {
    if (!chooser_)
        return;
    // The dialog opens with dialogFont_, which holds the font last confirmed in it or the default
    // at first; a cancel changes nothing.
    const std::optional<annot::NoteFont> chosen = chooser_->choose(dialogFont_, this);
    if (!chosen)
        return;
    dialogFont_ = *chosen;
    setEditorFont(*chosen);
    // The colour is resolved now, so a system colour reaches the view as its current plain colour.
    NoteCanvasFont = {chosen->toQFont(), annot::toQColor(chosen->color)};
    // With the view gone, the new font is kept only in NoteCanvasFont.
    if (view::PdfView* view = NoteView.data())
        annot::setCanvasFont(view, NoteCanvasFont);
}

void NoteWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first typed letters belong in the note, without a click into the editor first.
    activateWindow();
    // Focus goes to the editor, so typing starts without a click.
    editor_->setFocus(Qt::ActiveWindowFocusReason);
}

void NoteWindow::keyPressEvent(QKeyEvent* event) {
    // Escape drops the note as Batal does.
    if (event->key() == Qt::Key_Escape) {
        Button2Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
