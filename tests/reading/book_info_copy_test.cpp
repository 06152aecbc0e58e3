/*
 * Tests BookInfoCopy, which opens a two-item right-click menu over the PDF page view; once one
 * item has set a mode, the Ctrl+C key release rewrites the clipboard. The fixture writes a
 * nine-page book once per suite and opens it in a PdfView at page 7, beside a line edit named like
 * the page box. It forwards the view's mousePressed and keyReleased signals to the copy object's
 * handlers. Helpers send real mouse events to select a phrase and to pick menu items, and TearDown
 * requires that no prompt reached the user. The last tests swap in a clipboard that refuses access
 * and capture logged warnings.
 */
#include "reading/book_info_copy.h"
#include "records/open_book.h"
#include "support/pdf_fixture.h"
#include "support/scripted_prompts.h"
#include "view/pdf_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Makes gtest show QString values as quoted text in failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using view::PdfView;

// Nine pages are enough for the pages the tests use: index 6 (page 7) and index 2 (page 3).
constexpr int kPages = 9;

// A book whose page n (1-based) reads "halaman n teks kutipan".
QString writeBook(const QString& path) {
    // Each page carries one text item at (40, 80). Since the words are the same on every page,
    // "teks" and "kutipan" can be found on any page, and only the page number differs.
    QList<testsupport::PdfPage> pages;
    for (int page = 1; page <= kPages; ++page)
        pages.append({{{QPointF(40, 80), QStringLiteral("halaman %1 teks kutipan").arg(page), 20}}});
    return testsupport::writePdf(path, pages);
}

// The page view of the active tab and a page box beside it, with the copy menu bound to the view
// as the reader area binds it.
class BookInfoCopyTest : public ::testing::Test {
protected:
    // The book is written once and shared by every test in the suite. Deleting the QTemporaryDir
    // in TearDownTestSuite removes the directory and the file with it.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        bookPath_ = writeBook(dir_->filePath(QStringLiteral("buku.pdf")));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        book.Title = QStringLiteral("Sejarah Nusantara — Édisi Kedua");
        book.Publisher = QStringLiteral("Penerbit Ombak");
        book.Author = QStringLiteral("R. Soekmono");
        book.Year = QStringLiteral("1973");
        book.Bibliography =
            QStringLiteral("Soekmono, R. (1973). Sejarah Nusantara. Yogyakarta: Penerbit Ombak.");
        book.RomanPageCount = 4;
        // With SelectFlag true the menu may open; NoMenuWithTheSelectionSwitchOffOrTheMiddleButton
        // shows that false blocks it.
        book.SelectFlag = true;

        window = std::make_unique<QWidget>();
        pageBox = new QLineEdit(window.get());
        pageBox->setObjectName(QStringLiteral("edPage"));
        view = new PdfView(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(pageBox);
        layout->addWidget(view);
        window->resize(700, 800);
        ASSERT_TRUE(view->loadFromFile(bookPath_).ok);
        view->setAllowUserTextSelection(true);
        // setPageIndex counts from zero.
        view->setPageIndex(6); // page 7
        window->show();
        // The window must be active before the tests send key clicks to the view.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

        // The book is handed over through a callback rather than copied, so a test that changes
        // book.SelectFlag later is seen by the copy object.
        copy = std::make_unique<BookInfoCopy>([this] { return &book; }, prompts);
        // Both connections use copy as their context, so they are dropped when copy is reset in
        // TearDown, which happens before the window and its view are destroyed.
        QObject::connect(view, &PdfView::mousePressed, copy.get(),
                         [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
                             copy->PDFViewMouseDown(view, b, m, p);
                         });
        QObject::connect(view, &PdfView::keyReleased, copy.get(),
                         [this](int key, Qt::KeyboardModifiers m) { copy->PDFViewOnKeyUp(view, key, m); });
    }

    void TearDown() override {
        // The system clipboard took every text: no false alarm reached the user.
        EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
        copy.reset();
        window.reset();
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The event goes straight to the viewport, with its global position mapped from the local
        // one. The button and the button state are given separately, as a real press, move and
        // release would report them.
        QMouseEvent ev(type, QPointF(pos), view->viewport()->mapToGlobal(QPointF(pos)), button, buttons,
                       Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &ev);
    }

    // Uses the view's highlight search to get the word's box on the current page, then clears the
    // highlight. Exactly one box is expected; otherwise an empty QRect comes back and the failure
    // names the word.
    QRect wordBox(const char* word) {
        view->HightlightText(QString::fromLatin1(word), true, true);
        const QList<QRect> boxes = view->highlightBoxes();
        view->HightlightText(QString(), false, false);
        EXPECT_EQ(boxes.size(), 1) << word;
        return boxes.value(0);
    }

    // Drags over "teks kutipan" with the left button; the press gives the view the focus.
    QString selectPhrase() {
        const QRect from = wordBox("teks");
        const QRect to = wordBox("kutipan");
        // Starting 2 pixels inside the left edge of "teks" and ending 2 pixels inside the right
        // edge of "kutipan" keeps both ends on the glyphs, so both whole words are selected.
        const QPoint a(from.left() + 2, from.center().y());
        const QPoint b(to.right() - 2, to.center().y());
        mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(QApplication::focusWidget(), view);
        return view->selectedText();
    }

    QPoint onPage() { return view->GetPageRect().center(); }

    // A right press on the page and a click on the item, as the user chooses it.
    void choose(QAction* item) {
        mouse(QEvent::MouseButtonPress, onPage(), Qt::RightButton, Qt::RightButton);
        // The popup can appear after the press returns, so the test waits up to 5 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return copy->PopupCopy->isVisible(); }, 5000));
        const QPoint at = copy->PopupCopy->actionGeometry(item).center();
        // Moving first makes the item active before the click, as a user's pointer would. The menu
        // must then have hidden itself.
        QTest::mouseMove(copy->PopupCopy, at);
        QTest::mouseClick(copy->PopupCopy, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_FALSE(copy->PopupCopy->isVisible());
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    // The clipboard can change after the call that sets it, so the expected text is polled for up
    // to 5 seconds.
    static bool clipboardBecomes(const QString& text) {
        return QTest::qWaitFor([&] { return clipboardText() == text; }, 5000);
    }

    // The expected block has six lines joined by CR LF with none at the end. The page label and
    // phrase go in the middle, and the other values are the fixture's book fields.
    QString block(const QString& label, const QString& phrase) const {
        return QStringLiteral("Judul : Sejarah Nusantara — Édisi Kedua\r\nPenerbit : Penerbit Ombak\r\n"
                              "Penulis : R. Soekmono\r\nHalaman : %1\r\nFrase : %2\r\nTahun Terbit : 1973")
            .arg(label, phrase);
    }

    testsupport::ScriptedPrompts prompts;
    OpenBook book;
    std::unique_ptr<QWidget> window;
    QLineEdit* pageBox = nullptr;
    PdfView* view = nullptr;
    std::unique_ptr<BookInfoCopy> copy;

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString bookPath_;
};

TEST_F(BookInfoCopyTest, MenuHasTheTwoItemsInOrder) {
    // Before either item is chosen, neither mode is on.
    const QList<QAction*> items = copy->PopupCopy->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Salin Info Buku"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Salin Daftar Pustaka"));
    EXPECT_FALSE(copy->CopyBookInfoMode());
    EXPECT_FALSE(copy->CopyBibliographyMode());
}

TEST_F(BookInfoCopyTest, SalinInfoBukuPutsTheSixLinesAroundTheSelectionWithThePageLabel) {
    const QString phrase = selectPhrase();
    ASSERT_EQ(phrase.simplified(), QStringLiteral("teks kutipan"));
    // Presetting the clipboard means the check below can only pass if the menu choice actually
    // rewrote it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    choose(copy->btnCopyTextInfo);
    EXPECT_TRUE(copy->CopyBookInfoMode());
    EXPECT_FALSE(copy->CopyBibliographyMode());
    // Page 7 of a book with four front-matter pages is page "3".
    EXPECT_TRUE(clipboardBecomes(block(QStringLiteral("3"), phrase))) << clipboardText().toStdString();

    // The mode stays: the user's own Ctrl+C later on another page gives that page's block.
    view->setPageIndex(2); // page 3: "III"
    const QString phrase3 = selectPhrase();
    // The view copies the selection, and the key release then replaces it with that page's block.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), block(QStringLiteral("III"), phrase3));

    // Ctrl+Shift+C: the view copies nothing, the release still builds the block from what is held.
    QGuiApplication::clipboard()->setText(QStringLiteral("held text"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboardText(), block(QStringLiteral("III"), QStringLiteral("held text")));
}

TEST_F(BookInfoCopyTest, SalinDaftarPustakaPutsTheBibliographyAlone) {
    selectPhrase();
    choose(copy->btnCopyDaftarPustaka);
    EXPECT_FALSE(copy->CopyBookInfoMode());
    EXPECT_TRUE(copy->CopyBibliographyMode());
    // Only the bibliography text goes to the clipboard, with no page or phrase.
    EXPECT_TRUE(clipboardBecomes(book.Bibliography)) << clipboardText().toStdString();

    // The other item switches the mode over.
    selectPhrase();
    choose(copy->btnCopyTextInfo);
    EXPECT_TRUE(copy->CopyBookInfoMode());
    EXPECT_FALSE(copy->CopyBibliographyMode());
    EXPECT_TRUE(clipboardBecomes(block(QStringLiteral("3"), view->selectedText())));
}

TEST_F(BookInfoCopyTest, NoModeLeavesTheViewsOwnCopy) {
    const QString phrase = selectPhrase();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // With no mode set, the key release leaves the view's own copy of the selection unchanged.
    EXPECT_EQ(clipboardText(), phrase);
}

TEST_F(BookInfoCopyTest, NoMenuWithTheSelectionSwitchOffOrTheMiddleButton) {
    // Nor any other context menu, from the view or the widgets around it.
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy otherMenu(window.get(), &QWidget::customContextMenuRequested);
    const auto rightClick = [&] {
        mouse(QEvent::MouseButtonPress, onPage(), Qt::RightButton, Qt::RightButton);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onPage(),
                                    view->viewport()->mapToGlobal(onPage()));
        QApplication::sendEvent(view->viewport(), &menuEvent);
        mouse(QEvent::MouseButtonRelease, onPage(), Qt::RightButton, Qt::NoButton);
    };

    book.SelectFlag = false;
    rightClick();
    // The short wait gives a queued popup time to appear if one were going to.
    QTest::qWait(100);
    EXPECT_FALSE(copy->PopupCopy->isVisible());

    book.SelectFlag = true;
    // The middle button opens no menu, even with SelectFlag back on.
    mouse(QEvent::MouseButtonPress, onPage(), Qt::MiddleButton, Qt::MiddleButton);
    QTest::qWait(100);
    EXPECT_FALSE(copy->PopupCopy->isVisible());

    rightClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->PopupCopy->isVisible(); }, 5000));
    // At the pointer: the press point on the screen.
    EXPECT_EQ(copy->PopupCopy->pos(), view->viewport()->mapToGlobal(onPage()));
    copy->PopupCopy->hide();
    // Neither the view nor the window raised any other menu during the three clicks.
    EXPECT_EQ(otherMenu.count(), 0);
}

TEST_F(BookInfoCopyTest, FocusOutsideThePageViewsCopiesThereAndStillSetsTheMode) {
    // The page box holds a selection and the focus, so its own Ctrl+C handling runs.
    pageBox->setText(QStringLiteral("12"));
    pageBox->selectAll();
    pageBox->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == pageBox; }, 5000));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    choose(copy->btnCopyTextInfo); // a right press does not take the focus
    // The page box handled the Ctrl+C itself: its own copy, not rewritten.
    EXPECT_TRUE(clipboardBecomes(QStringLiteral("12"))) << clipboardText().toStdString();
    // The extra wait checks that nothing rewrites the clipboard after the page box's copy.
    QTest::qWait(100);
    EXPECT_EQ(clipboardText(), QStringLiteral("12"));
    EXPECT_TRUE(copy->CopyBookInfoMode());
}

TEST_F(BookInfoCopyTest, AClipboardWithoutTextIsLeftAlone) {
    // The mode is set by calling the click handler directly. The clipboard then holds only an
    // image, and the release must leave it as it is, with no prompt (checked in TearDown).
    copy->btnCopyTextInfoClick();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    ASSERT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    QApplication::sendEvent(view, &release);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
}

// The warnings logged while it lives, as "category: text" lines.
class WarningLog {
public:
    // The handler is a lambda without captures, as a message-handler function pointer requires, so
    // it reaches this instance through the static lines_. Only warnings are recorded, and they are
    // not passed on to the previous handler. The destructor puts that handler back, so only one
    // WarningLog should be alive at a time.
    WarningLog() {
        lines_ = &lines;
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtWarningMsg && lines_)
                    lines_->append(QString::fromLatin1(context.category) + QStringLiteral(": ") + text);
            });
    }
    ~WarningLog() {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    QStringList lines;

private:
    static inline QStringList* lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// A clipboard that another program holds: it can be neither read nor written.
class LockedClipboard : public ClipboardText {
public:
    // Each read is counted. held comes back only while readable is true; otherwise there is no
    // text.
    std::optional<QString> text() override {
        ++reads;
        if (readable)
            return held;
        return std::nullopt;
    }
    // Every write is counted and refused with a non-empty reason. held is never changed.
    QString setText(const QString&) override {
        ++writes;
        return QStringLiteral("held by another program");
    }
    bool readable = false;
    QString held = QStringLiteral("held");
    int reads = 0;
    int writes = 0;
};

TEST_F(BookInfoCopyTest, AClipboardThatCannotBeReadOrWrittenStaysAsItWas) {
    LockedClipboard locked;
    testsupport::ScriptedPrompts told;
    // The extra arguments put the locked clipboard in place of the system one. Its own prompts
    // object, told, keeps the fixture's TearDown check free of this warning.
    BookInfoCopy lockedCopy([this] { return &book; }, told, nullptr, &locked);
    lockedCopy.btnCopyTextInfoClick();
    lockedCopy.PDFViewOnKeyUp(view, Qt::Key_C, Qt::ControlModifier);
    // While unreadable, the clipboard is read once and not written, and nothing is told to the
    // user.
    EXPECT_EQ(locked.reads, 1);
    EXPECT_EQ(locked.writes, 0);

    locked.readable = true;
    lockedCopy.btnCopyDaftarPustakaClick();
    // The log starts only now, so it captures only the second key release's warnings.
    WarningLog log;
    lockedCopy.PDFViewOnKeyUp(view, Qt::Key_C, Qt::ControlModifier);
    // The refusal is logged under the reading category, together with the reason setText returned.
    EXPECT_EQ(log.lines,
              QStringList{QStringLiteral(
                  "miravesta.reading: the clipboard could not be written: held by another program")});
    EXPECT_EQ(locked.writes, 1); // refused: the user is told, and nothing more happens
    EXPECT_EQ(locked.held, QStringLiteral("held"));
    using Entry = testsupport::ScriptedPrompts::Entry;
    // Exactly one Warn entry is expected, with clipboardFailureText() and an empty third field.
    const std::vector<Entry> warning{
        {testsupport::ScriptedPrompts::Kind::Warn, BookInfoCopy::clipboardFailureText(), QString()}};
    EXPECT_EQ(told.entries(), warning) << told.lines().join(u'\n').toStdString();
}

} // namespace
