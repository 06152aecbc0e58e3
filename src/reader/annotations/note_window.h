#pragma once

#include "annotations/annotation_rect.h"
#include "annotations/font_chooser.h"
#include "annotations/note_font.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTextEdit;
class Database;
class Prompts;
struct SignedInUser;

namespace view {
class PdfView;
}

// The note window: the user types a note after dragging its place on a page in text-note mode.
// "Simpan" draws the note on the page at once and stores its frame row and the note row; "Batal"
// drops the text; "Font" picks the note's font. Shown without blocking, hidden again by a press
// on a page.
class NoteWindow : public QWidget {
    Q_OBJECT
public:
    // Inserts one rectangle row (book id, page index, type, page rectangle, box) and reports its
    // own failure.
    using RectangleSaver = std::function<void(const QString&, int, int, annot::AnnRect, annot::AnnRect)>;

    NoteWindow(Prompts& prompts, Database& db, const SignedInUser& user, RectangleSaver saveRectangle,
               QWidget* parent = nullptr);
    ~NoteWindow() override;

    void setFontChooser(std::unique_ptr<annot::FontChooser> chooser);

    // The hand-over from the end of a note drag.
    QPointer<view::PdfView> NoteView;
    annot::AnnRect NoteRect; // only its left and top, where the drag started, place the note
    int NotePageIndex = 0;
    QString NoteBookId;
    // What a note stores when its view's tab was closed while the window was open.
    annot::AnnRect NotePageRect;
    annot::CanvasFont NoteCanvasFont;
    void handOver(view::PdfView* view, annot::AnnRect rect, const QString& bookId);

    // The four font values Simpan hands to SimpanText.
    QString NoteFontName;
    int NoteFontSize = 0;
    QString NoteFontColor;
    QString NoteFontStyle;

    void Button1Click(); // Simpan
    void Button2Click(); // Batal
    void Button4Click(); // Font
    void SimpanText(const QString& idBukuDipakai, int pageIndex, int ann_type, annot::AnnRect page_rect,
                    annot::AnnRect an_rect, const QString& Text_Comment);

    // The rich edit's font: the font every later note is stored with.
    const annot::NoteFont& editorFont() const { return editorFont_; }

protected:
    // The user types the note right after the drag that opened the window.
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setEditorFont(const annot::NoteFont& font);

    // Object names keep the window's old names (Panel1, Label1, Button4, RichEdit1, Button1,
    // Button2), which tests and the notes of the team look them up by.
    QWidget* titleStrip_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QTextEdit* editor_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    Prompts& prompts_;
    Database& db_;
    const SignedInUser& user_;
    RectangleSaver saveRectangle_;
    std::unique_ptr<annot::FontChooser> chooser_;
    annot::NoteFont editorFont_;
    annot::NoteFont dialogFont_; // the dialog opens with the font last chosen in it
};
