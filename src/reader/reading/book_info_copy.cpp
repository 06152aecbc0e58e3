/*
 * Shows the copy menu over the page views and rewrites the clipboard after a copy. A menu item
 * queues a synthetic Ctrl+C and sets one of two mode flags. The release of Ctrl+C in a page view
 * then reads the copied phrase from the clipboard and writes back either the book's details or its
 * bibliography through ClipboardText. The mode flags are the only state the menu items share with
 * the key handler, and a failed write is logged and shown to the user.
 */
#include "reading/book_info_copy.h"

#include "platform/logging.h"
#include "platform/prompts.h"
#include "reading/book_info.h"
#include "records/open_book.h"
#include "view/pdf_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QWidget>

// A missing clipboard, missing data or data without text all give nullopt, which the key handler
// takes as nothing to rewrite.
std::optional<QString> SystemClipboard::text() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

QString SystemClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return QStringLiteral("this session has no clipboard");
    clipboard->setText(text);
    // The window system may keep the clipboard with its owner: X11 ignores a claim older than
    // the owner's, and Wayland refuses a window without the input focus.
    if (clipboard->text() != text)
        return QStringLiteral("the window system (%1) left the clipboard with its owner")
            .arg(QGuiApplication::platformName());
    // The empty string is the success signal that callers test with isEmpty.
    return {};
}

BookInfoCopy::BookInfoCopy(ActiveBook activeBook, Prompts& prompts, QObject* parent, ClipboardText* clipboard)
    : QObject(parent), activeBook_(std::move(activeBook)), prompts_(prompts), clipboard_(clipboard),
      menu_(std::make_unique<QMenu>()) {
    // Without an injected clipboard the object owns a SystemClipboard and points clipboard_ at it,
    // so both cases go through one pointer.
    if (!clipboard_) {
        systemClipboard_ = std::make_unique<SystemClipboard>();
        clipboard_ = systemClipboard_.get();
    }
    // PopupCopy only views the menu that menu_ owns; the two actions are owned by the menu and end
    // with it.
    PopupCopy = menu_.get();
    PopupCopy->setObjectName(QStringLiteral("PopupCopy"));
    btnCopyTextInfo = PopupCopy->addAction(QStringLiteral("Salin Info Buku"));
    btnCopyTextInfo->setObjectName(QStringLiteral("btnCopyTextInfo"));
    btnCopyDaftarPustaka = PopupCopy->addAction(QStringLiteral("Salin Daftar Pustaka"));
    btnCopyDaftarPustaka->setObjectName(QStringLiteral("btnCopyDaftarPustaka"));
    connect(btnCopyTextInfo, &QAction::triggered, this, &BookInfoCopy::btnCopyTextInfoClick);
    connect(btnCopyDaftarPustaka, &QAction::triggered, this, &BookInfoCopy::btnCopyDaftarPustakaClick);
}

BookInfoCopy::~BookInfoCopy() = default;

QString BookInfoCopy::clipboardFailureText() {
    return QStringLiteral("The clipboard cannot be opened; the book's details were not copied and the "
                          "clipboard keeps what it held.");
}

void BookInfoCopy::PDFViewMouseDown(view::PdfView* sender, Qt::MouseButton button,
                                    Qt::KeyboardModifiers modifiers, QPoint pos) {
    (void)modifiers;
    const OpenBook* book = activeBook_();
    // Nothing shows without an active book or while its SelectFlag is off, and the modifiers play
    // no part.
    if (!book || !sender || button != Qt::RightButton || !book->SelectFlag)
        return;
    PopupCopy->popup(sender->viewport()->mapToGlobal(pos));
}

void BookInfoCopy::btnCopyTextInfoClick() {
    // sendCtrlC only queues the keys, so the mode flags set below are already in place when the
    // queued Ctrl+C reaches PDFViewOnKeyUp.
    sendCtrlC();
    bookInfoMode_ = true;
    bibliographyMode_ = false;
}

void BookInfoCopy::btnCopyDaftarPustakaClick() {
    sendCtrlC();
    bookInfoMode_ = false;
    bibliographyMode_ = true;
}

void BookInfoCopy::sendCtrlC() {
    QMetaObject::invokeMethod(
        this,
        [] {
            const auto deliver = [](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text) {
                // A widget grabbing the keyboard gets the keys first, as it would with real
                // typing; with neither a grabber nor a focus widget the keys are dropped.
                QWidget* target = QWidget::keyboardGrabber();
                if (!target)
                    target = QApplication::focusWidget();
                if (!target)
                    return;
                QKeyEvent event(type, key, modifiers, text);
                QApplication::sendEvent(target, &event);
            };
            // U+0003 is the text a typed Ctrl+C carries.
            const QString ctrlC(QChar(0x03));
            deliver(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString());
            deliver(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, ctrlC);
            deliver(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, ctrlC);
            // The release of Ctrl carries no modifier, because Ctrl is no longer held.
            deliver(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, QString());
        },
        Qt::QueuedConnection);
}

void BookInfoCopy::PDFViewOnKeyUp(view::PdfView* sender, int key, Qt::KeyboardModifiers modifiers) {
    // Shift or Alt may be held as well; without a mode the view's own copy stays.
    if (key != Qt::Key_C || !(modifiers & Qt::ControlModifier) || (!bookInfoMode_ && !bibliographyMode_))
        return;
    const OpenBook* book = activeBook_();
    if (!book || !sender)
        return;
    // The clipboard's text at this release is taken as the phrase just copied; with no text,
    // nothing is rewritten and no warning is shown.
    const std::optional<QString> phrase = clipboard_->text();
    if (!phrase)
        return;
    QString text;
    if (bookInfoMode_) {
        // pageIndex is 0-based and pageLabel expects a 1-based page: index 4 in a book with
        // RomanPageCount 4 gives page 5 and the label "1".
        const qint64 page = qint64(sender->pageIndex()) + 1;
        const QString label = bookinfo::pageLabel(page, book->RomanPageCount);
        text = bookinfo::bookInfoBlock(*book, label, *phrase);
    } else {
        // The bibliography replaces the phrase entirely, but a readable clipboard is still
        // required above.
        text = book->Bibliography;
    }
    const QString cause = clipboard_->setText(text);
    if (cause.isEmpty())
        return;
    // Without a word the user would paste the plain phrase taking it for the book's details.
    qCWarning(lcReading).noquote() << "the clipboard could not be written:" << cause;
    prompts_.warn(clipboardFailureText());
}
