#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class Prompts;
struct OpenBook;

namespace view {
class PdfView;
}

// The clipboard's text, as the copy menu reads and writes it.
class ClipboardText {
public:
    virtual ~ClipboardText() = default;
    // The text held; nullopt when the clipboard holds no text or cannot be read.
    virtual std::optional<QString> text() = 0;
    // Empty when the text was written; else why it could not be, and the clipboard holds what it
    // held.
    virtual QString setText(const QString& text) = 0;
};

// The system clipboard (QGuiApplication::clipboard()).
class SystemClipboard : public ClipboardText {
public:
    std::optional<QString> text() override;
    QString setText(const QString& text) override;
};

// The copy menu of the page views: a right press on a page of a tab that allows text selection
// shows PopupCopy; its items set a copy mode and send Ctrl+C to the focused widget; from then on
// every Ctrl+C released in a page view rewrites the clipboard in that mode: the book's details
// around the copied phrase, or the book's bibliography. One object serves every page view of
// every tab, as the modes are the same for all of them. GUI thread only.
class BookInfoCopy : public QObject {
    Q_OBJECT
public:
    // The active tab's book, nullptr with no tab.
    using ActiveBook = std::function<const OpenBook*()>;

    // The user is told through prompts when the clipboard cannot be written.
    // clipboard: nullptr for the system clipboard; else it must outlive this object.
    BookInfoCopy(ActiveBook activeBook, Prompts& prompts, QObject* parent = nullptr,
                 ClipboardText* clipboard = nullptr);

    // What the user is told when the clipboard could not be rewritten.
    static QString clipboardFailureText();
    ~BookInfoCopy() override;

    // The menu ("PopupCopy") and its items, in this order.
    QMenu* PopupCopy = nullptr;
    QAction* btnCopyTextInfo = nullptr;      // "Salin Info Buku"
    QAction* btnCopyDaftarPustaka = nullptr; // "Salin Daftar Pustaka"

    // Both false until the first menu choice; then exactly one is true for the rest of the run.
    bool CopyBookInfoMode() const { return bookInfoMode_; }
    bool CopyBibliographyMode() const { return bibliographyMode_; }

public Q_SLOTS:
    // Every page view's mouse press (view::PdfView::mousePressed with the view as sender; pos in
    // viewport pixels): the right button shows PopupCopy at the pointer while the active tab's
    // SelectFlag is on.
    void PDFViewMouseDown(view::PdfView* sender, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                          QPoint pos);
    // Every page view's key release (view::PdfView::keyReleased with the view as sender).
    void PDFViewOnKeyUp(view::PdfView* sender, int key, Qt::KeyboardModifiers modifiers);
    // The two menu items.
    void btnCopyTextInfoClick();
    void btnCopyDaftarPustakaClick();

private:
    // Ctrl pressed, C pressed, C released, Ctrl released, delivered once the caller has returned
    // to whichever widget has the keyboard focus then, as typed keys would be.
    void sendCtrlC();

    ActiveBook activeBook_;
    Prompts& prompts_;
    std::unique_ptr<SystemClipboard> systemClipboard_;
    ClipboardText* clipboard_;
    std::unique_ptr<QMenu> menu_;
    bool bookInfoMode_ = false;
    bool bibliographyMode_ = false;
};
