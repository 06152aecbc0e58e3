#include "reading/book_info_copy.h"

#include "books/open_book.h"
#include "platform/logging.h"
#include "reading/book_info.h"
#include "view/pdf_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QWidget>

std::optional<QString> SystemClipboard::text() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool SystemClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // The window system may refuse the ownership (Wayland without input focus, for one).
    return clipboard->text() == text;
}

BookInfoCopy::BookInfoCopy(ActiveBook activeBook, QObject* parent, ClipboardText* clipboard)
    : QObject(parent), activeBook_(std::move(activeBook)), clipboard_(clipboard),
      menu_(std::make_unique<QMenu>()) {
    if (!clipboard_) {
        systemClipboard_ = std::make_unique<SystemClipboard>();
        clipboard_ = systemClipboard_.get();
    }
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

void BookInfoCopy::PDFViewMouseDown(view::PdfView* sender, Qt::MouseButton button,
                                    Qt::KeyboardModifiers modifiers, QPoint pos) {
    (void)modifiers;
    const OpenBook* book = activeBook_();
    if (!book || !sender || button != Qt::RightButton || !OpenBook::isOn(book->SelectFlag))
        return;
    PopupCopy->popup(sender->viewport()->mapToGlobal(pos));
}

void BookInfoCopy::btnCopyTextInfoClick() {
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
                QWidget* target = QWidget::keyboardGrabber();
                if (!target)
                    target = QApplication::focusWidget();
                if (!target)
                    return;
                QKeyEvent event(type, key, modifiers, text);
                QApplication::sendEvent(target, &event);
            };
            const QString ctrlC(QChar(0x03));
            deliver(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString());
            deliver(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, ctrlC);
            deliver(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, ctrlC);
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
    const std::optional<QString> phrase = clipboard_->text();
    if (!phrase)
        return;
    QString text;
    if (bookInfoMode_) {
        const qint64 page = qint64(sender->pageIndex()) + 1;
        const QString label = bookinfo::pageLabel(page, book->RomanPageCount.toInt());
        text = bookinfo::bookInfoBlock(*book, label, *phrase);
    } else {
        text = book->Bibliography;
    }
    if (!clipboard_->setText(text))
        qCWarning(lcReading) << "the clipboard could not be written; it keeps what it held";
}
