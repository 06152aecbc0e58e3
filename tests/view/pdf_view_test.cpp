/*
 * Tests a PdfView on screen against a three-page PDF (A4 portrait, A5, Letter landscape, one line
 * of text each) written once per suite. A fixture builds shown views and sends synthetic mouse,
 * wheel and key events straight to the viewport. Parameterised suites walk case tables for page
 * clamping, copying, search highlights, transient overlays, cache drops, scale changes, unloadable
 * files and the first paint while loading. Word positions come from the view's own highlighting,
 * so no test hard-codes text coordinates. Many checks settle or grab the viewport first, because
 * scroll bars and paints arrive through the event loop.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <ostream>

#include "support/pdf_fixture.h"
#include "view/pdf_view.h"

using view::PdfView;

// Lets gtest print QString values in quotes in failure messages; it sits outside the anonymous
// namespace so the matching declaration in pdf_view_catalogue_test.cpp links to this one
// definition.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Three pages of different sizes, each with one known line of text.
const char* const kPageTexts[] = {"alpha beta gamma", "betamax delta", "Beta epsilon beta"};

// The texts are chosen for the highlight cases: "beta" is a whole word on page 0, only part of
// "betamax" on page 1, and appears twice on page 2 in different case.
QString writeBookPdf(const QString& path) {
    using testsupport::PdfPage;
    return testsupport::writePdf(
        path,
        {PdfPage{{{QPointF(72, 144), QString::fromLatin1(kPageTexts[0]), 24}}, QPageSize(QPageSize::A4)},
         PdfPage{{{QPointF(48, 96), QString::fromLatin1(kPageTexts[1]), 24}}, QPageSize(QPageSize::A5)},
         PdfPage{{{QPointF(72, 144), QString::fromLatin1(kPageTexts[2]), 24}},
                 QPageSize(QPageSize::Letter),
                 QPageLayout::Landscape}});
}

// Every suite derived from this fixture runs its own SetUpTestSuite, so the book is written again
// into a fresh directory for each suite, while the static fields stay shared.
class PdfViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // writePdf's return value becomes the path every view loads.
        bookPath_ = writeBookPdf(dir_->filePath(QStringLiteral("book.pdf")));
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the directory together with the book inside it.
        delete dir_;
        dir_ = nullptr;
    }

    // A shown view of 800 x 600 with the book loaded at 100 %.
    std::unique_ptr<PdfView> shownView(QSize size = QSize(800, 600)) {
        auto v = std::make_unique<PdfView>();
        // The size is set before loading, so the first layout after load already works with the
        // final viewport.
        v->resize(size);
        const PdfView::LoadResult loaded = v->loadFromFile(bookPath_);
        // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
        // returning void; a failed load still returns the view.
        EXPECT_TRUE(loaded.ok) << loaded.message.toStdString();
        v->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
        return v;
    }

    // Lets the scroll area show or hide its bars, which it does by a queued call.
    static void settle() { QCoreApplication::processEvents(); }

    static QImage grabViewport(PdfView& v) {
        // Settling first lets the scroll bars appear or vanish, so the grab shows the final
        // viewport size.
        settle();
        return v.viewport()->grab().toImage();
    }

    static void sendMouse(PdfView& v, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                          Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The button is the one that changed, the buttons are the state after the event, and the
        // global position is mapped from the viewport so both coordinates agree.
        QMouseEvent ev(type, QPointF(pos), v.viewport()->mapToGlobal(QPointF(pos)), button, buttons, mods);
        QApplication::sendEvent(v.viewport(), &ev);
    }

    // An angle of 120 is one wheel notch, and a negative value turns the wheel towards the user,
    // scrolling down.
    static void sendWheel(PdfView& v, int angleY) {
        const QPointF pos(v.viewport()->rect().center());
        QWheelEvent ev(pos, v.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent directly to the viewport, the event skips the window system, so the result does not
        // depend on the mouse pointer's position.
        QApplication::sendEvent(v.viewport(), &ev);
    }

    // The viewport box of a word on the current page, found through the view's own highlighting.
    static QRect wordBox(PdfView& v, const char* word) {
        // Highlighting with match case and whole word on, so the word must occur exactly once on
        // the page; the highlight is cleared again so it does not show in later screenshots.
        v.HightlightText(QString::fromLatin1(word), true, true);
        const QList<QRect> boxes = v.highlightBoxes();
        v.HightlightText(QString(), false, false);
        EXPECT_EQ(boxes.size(), 1) << word;
        return boxes.value(0);
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString bookPath_;
};

// --- page index ---

struct PageCase {
    // Used as the test-name suffix, so it must be a valid identifier and unique in its table.
    const char* name;
    // Page shown before the change, checked to have taken effect.
    int from;
    // Requested page index, possibly outside 0 to 2.
    int set;
    int expected;
    // Whether exactly one pageChanged with the expected page follows.
    bool emits;
};

class PdfViewPageTest : public PdfViewTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PdfViewPageTest, ClampsAndSignalsOnlyRealChanges) {
    const PageCase& c = GetParam();
    auto v = shownView();
    v->setPageIndex(c.from);
    ASSERT_EQ(v->pageIndex(), c.from);
    QList<int> emitted;
    // Connected only after the starting page is set, so only the change under test is recorded.
    QObject::connect(v.get(), &PdfView::pageChanged, [&](int p) { emitted.append(p); });
    v->setPageIndex(c.set);
    EXPECT_EQ(v->pageIndex(), c.expected);
    EXPECT_EQ(emitted, c.emits ? QList<int>{c.expected} : QList<int>{});
}

// With three pages the valid range is 0 to 2. BeyondRangeShowsLast asks for 99 from page 0, clamps
// to 2 and emits 2 once; BeyondRangeOnLastPage clamps 3 to the page already shown and emits
// nothing.
const PageCase kPageCases[] = {
    {"SamePage", 1, 1, 1, false},
    {"NextPage", 0, 1, 1, true},
    {"BelowRangeShowsFirst", 2, -3, 0, true},
    {"BeyondRangeShowsLast", 0, 99, 2, true},
    {"BeyondRangeOnLastPage", 2, 3, 2, false},
    {"BelowRangeOnFirstPage", 0, -1, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PdfViewPageTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- scale modes and geometry ---

TEST_F(PdfViewTest, FitWidthFillsTheViewportWithoutHorizontalScroll) {
    auto v = shownView();
    // Page 0 is taller than the view at that width and page 2 is not, so both bar states are
    // covered.
    for (int page : {0, 2}) { // portrait (taller than the view) and landscape
        v->setPageIndex(page);
        v->setScaleMode(PdfView::smFitWidth);
        settle();
        const QRect r = v->GetPageRect();
        EXPECT_EQ(r.left(), 0) << page;
        EXPECT_EQ(r.width(), v->viewport()->width()) << page;
        // A horizontal range of zero means the page is exactly as wide as the viewport, with
        // nothing to scroll sideways.
        EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0) << page;
    }
    // The portrait page is taller than the view, so the width excludes the vertical bar.
    v->setPageIndex(0);
    EXPECT_TRUE(v->verticalScrollBar()->isVisible());
    // The viewport spans the whole widget less the bar, so the fitted width equals the widget
    // width minus the bar width.
    EXPECT_EQ(v->GetPageRect().width(), v->width() - v->verticalScrollBar()->width());
}

TEST_F(PdfViewTest, FitAutoShowsTheWholePageCentred) {
    auto v = shownView();
    v->setScaleMode(PdfView::smFitAuto);
    for (int page : {0, 1, 2}) {
        v->setPageIndex(page);
        const QRect r = v->GetPageRect();
        settle();
        // The page rect must already be final before the queued scroll bar update runs, not shift
        // once the bars settle.
        EXPECT_EQ(v->GetPageRect(), r) << page; // right before the scroll bars catch up too
        const QRect vp = v->viewport()->rect();
        EXPECT_TRUE(vp.contains(r)) << page;
        // Fitting keeps the page's proportions, so only one side can fill the viewport exactly.
        EXPECT_TRUE(r.width() == vp.width() || r.height() == vp.height()) << page;
        // One pixel of slack allows for integer rounding of the centring offset.
        EXPECT_LE(std::abs(r.center().x() - vp.center().x()), 1) << page;
        EXPECT_LE(std::abs(r.center().y() - vp.center().y()), 1) << page;
        EXPECT_EQ(v->verticalScrollBar()->maximum(), 0) << page;
        EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0) << page;
    }
}

TEST_F(PdfViewTest, ZoomIsPrintedSizeAtLogicalDpi) {
    // The larger view holds A5 at 100 % with room on every side, so the page is centred and no
    // scroll bar takes width.
    auto v = shownView(QSize(1400, 950));
    v->setPageIndex(1); // A5 fits at 100 % and is centred
    v->setScaleMode(PdfView::smZoom);
    v->setZoomPercentage(100);
    const QSizeF pt = v->pageSizePoints(1);
    settle();
    const QRect r100 = v->GetPageRect();
    // Printed size is points times dots per inch over 72: A5 is about 420 by 595 points, at 96 dpi
    // about 559 by 794 pixels. Both sides use the X dpi.
    EXPECT_NEAR(r100.width(), pt.width() * v->logicalDpiX() / 72.0, 1.0);
    EXPECT_NEAR(r100.height(), pt.height() * v->logicalDpiX() / 72.0, 1.0);
    EXPECT_LE(std::abs(r100.center().x() - v->viewport()->rect().center().x()), 1);

    v->setZoomPercentage(200);
    const QRect r200 = v->GetPageRect();
    // Doubling the zoom doubles both sides, within a pixel of rounding.
    EXPECT_NEAR(r200.width(), 2 * r100.width(), 1);
    EXPECT_NEAR(r200.height(), 2 * r100.height(), 1);
    EXPECT_EQ(v->zoomPercentage(), 200);
}

TEST_F(PdfViewTest, ScrollingMovesThePageRect) {
    auto v = shownView();
    // At 200 % the page exceeds the viewport both ways, so both bars have a range to set.
    v->setZoomPercentage(200);
    v->verticalScrollBar()->setValue(100);
    v->horizontalScrollBar()->setValue(10);
    const QRect before = v->GetPageRect();
    v->verticalScrollBar()->setValue(250);
    v->horizontalScrollBar()->setValue(50);
    // Moving the bars 150 pixels down and 40 right shifts the page rect by the same amounts the
    // other way.
    EXPECT_EQ(v->GetPageRect(), before.translated(-40, -150));
}

// --- paging with keys and wheel ---

TEST_F(PdfViewTest, KeysAndWheelScrollThenPageAtTheEnds) {
    auto v = shownView();
    v->setZoomPercentage(200);
    QScrollBar* bar = v->verticalScrollBar();
    bar->setValue(0);

    QTest::keyClick(v.get(), Qt::Key_PageDown);
    EXPECT_EQ(v->pageIndex(), 0);
    // Inside the page, Page Down scrolls by one bar page step and keeps the page index.
    EXPECT_EQ(bar->value(), bar->pageStep());

    bar->setValue(bar->maximum());
    QTest::keyClick(v.get(), Qt::Key_PageDown);
    // At the bottom, Page Down turns to the next page and shows it from its top.
    EXPECT_EQ(v->pageIndex(), 1);
    EXPECT_EQ(bar->value(), 0);

    QTest::keyClick(v.get(), Qt::Key_Up); // at the top: back to the bottom of the page before
    EXPECT_EQ(v->pageIndex(), 0);
    // Up at the top goes back a page and shows its bottom, the mirror of Page Down.
    EXPECT_EQ(bar->value(), bar->maximum());

    sendWheel(*v, -120); // at the bottom: next page
    EXPECT_EQ(v->pageIndex(), 1);
    sendWheel(*v, -120); // inside the page: scrolls
    EXPECT_EQ(v->pageIndex(), 1);
    EXPECT_GT(bar->value(), 0);

    v->setPageIndex(2);
    bar->setValue(bar->maximum());
    // On the last page at its bottom neither Page Down nor the wheel moves on.
    QTest::keyClick(v.get(), Qt::Key_PageDown); // last page: stays
    sendWheel(*v, -120);
    EXPECT_EQ(v->pageIndex(), 2);
}

// --- text selection and copy ---

struct CopyCase {
    const char* name;
    // Passed to setAllowUserTextSelection before the drag.
    bool allowSelection;
    Qt::KeyboardModifiers copyModifiers;
    // Whether the clipboard ends up holding the page's line instead of "before".
    bool copies;
};

class PdfViewCopyTest : public PdfViewTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(PdfViewCopyTest, DragSelectsAndCtrlCCopies) {
    const CopyCase& c = GetParam();
    // A line edit placed before the view in the same window takes the focus first, so the test
    // shows that pressing on the view moves the focus there.
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* v = new PdfView(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(v);
    window.resize(800, 700);
    // Loading happens before show, unlike shownView, so the layout decides the view's size.
    ASSERT_TRUE(v->loadFromFile(bookPath_));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    v->setAllowUserTextSelection(c.allowSelection);

    const QRect alpha = wordBox(*v, "alpha");
    const QRect gamma = wordBox(*v, "gamma");
    ASSERT_LT(alpha.right(), gamma.left());
    // Starting two pixels inside alpha and ending two inside gamma covers all three words of page
    // 0.
    const QPoint from(alpha.left() + 2, alpha.center().y());
    const QPoint to(gamma.right() - 2, gamma.center().y());
    sendMouse(*v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The move events carry the left button in the button state, which is what makes them a drag.
    sendMouse(*v, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(*v, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(*v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);

    EXPECT_EQ(window.focusWidget(), v); // a left press always takes the focus
    // simplified() collapses whatever spacing the PDF text has between words to single spaces.
    EXPECT_EQ(v->selectedText().simplified(),
              c.allowSelection ? QStringLiteral("alpha beta gamma") : QString());

    // Seeding the clipboard makes an unchanged clipboard detectable.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(v, Qt::Key_C, c.copyModifiers);
    EXPECT_EQ(QGuiApplication::clipboard()->text().simplified(),
              c.copies ? QStringLiteral("alpha beta gamma") : QStringLiteral("before"));
}

// Ctrl+Shift+C must leave the clipboard alone even with text selected; with selection off the drag
// selects nothing, so Ctrl+C has nothing to copy.
const CopyCase kCopyCases[] = {
    {"CtrlCCopies", true, Qt::ControlModifier, true},
    {"CtrlShiftCDoesNotCopy", true, Qt::ControlModifier | Qt::ShiftModifier, false},
    {"SelectionOffSelectsNothing", false, Qt::ControlModifier, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PdfViewCopyTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfViewTest, MouseAndKeyEventsAreReportedInViewportPixels) {
    auto v = shownView();
    QStringList seen;
    QObject::connect(
        v.get(), &PdfView::mousePressed, [&](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
            // Every signal carries viewport pixels exactly as sent, with no conversion to page
            // coordinates.
            seen << QStringLiteral("press %1 %2 %3,%4").arg(int(b)).arg(int(m)).arg(p.x()).arg(p.y());
        });
    QObject::connect(v.get(), &PdfView::mouseMoved, [&](Qt::MouseButtons b, Qt::KeyboardModifiers, QPoint p) {
        seen << QStringLiteral("move %1 %2,%3").arg(int(b)).arg(p.x()).arg(p.y());
    });
    QObject::connect(v.get(), &PdfView::mouseReleased,
                     [&](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint p) {
                         seen << QStringLiteral("release %1 %2,%3").arg(int(b)).arg(p.x()).arg(p.y());
                     });
    QObject::connect(v.get(), &PdfView::keyReleased, [&](int key, Qt::KeyboardModifiers m) {
        // The key is printed in hex, so Qt::Key_C, 0x43, appears as "key 43".
        seen << QStringLiteral("key %1 %2").arg(key, 0, 16).arg(int(m));
    });
    // A move with no button held still reports, with a button state of 0.
    sendMouse(*v, QEvent::MouseMove, QPoint(5, 6), Qt::NoButton, Qt::NoButton);
    // Qt::RightButton is 2 as an integer, hence the "press 2" and "release 2" entries.
    sendMouse(*v, QEvent::MouseButtonPress, QPoint(10, 20), Qt::RightButton, Qt::RightButton,
              Qt::ShiftModifier);
    sendMouse(*v, QEvent::MouseButtonRelease, QPoint(30, 40), Qt::RightButton, Qt::NoButton);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    // Sent to the view itself rather than its viewport, as key events go to the focus widget.
    QApplication::sendEvent(v.get(), &release);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("move 0 5,6"),
                                 QStringLiteral("press 2 %1 10,20").arg(int(Qt::ShiftModifier)),
                                 QStringLiteral("release 2 30,40"),
                                 QStringLiteral("key 43 %1").arg(int(Qt::ControlModifier))}));
}

// --- search highlights ---

struct HighlightCase {
    const char* name;
    int page;
    // Searched text, as passed to HightlightText.
    const char* text;
    bool matchCase;
    bool wholeWord;
    // Number of boxes on the page, one per match.
    int expected;
};

class PdfViewHighlightTest : public PdfViewTest, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(PdfViewHighlightTest, CountsMatchesOnThePage) {
    const HighlightCase& c = GetParam();
    auto v = shownView();
    v->setPageIndex(c.page);
    v->HightlightText(QString::fromLatin1(c.text), c.matchCase, c.wholeWord);
    const QList<QRect> boxes = v->highlightBoxes();
    EXPECT_EQ(boxes.size(), c.expected);
    for (const QRect& box : boxes) {
        // Each box must lie inside the page rect, in the same viewport coordinates.
        EXPECT_TRUE(v->GetPageRect().contains(box)) << box.x() << "," << box.y();
        EXPECT_GT(box.width(), box.height()); // a word, not a letter or a whole line height
    }
}

// On page 2 "BETA" ignoring case matches both "Beta" and "beta", while matching case finds one
// each; a two-word phrase on page 0 gives one box, and "beta" as a whole word skips "betamax".
const HighlightCase kHighlightCases[] = {
    {"WholeWordFindsBeta", 0, "beta", false, true, 1},
    {"WholeWordSkipsBetamax", 1, "beta", false, true, 0},
    {"PartOfWordFindsBetamax", 1, "beta", false, false, 1},
    {"IgnoresCase", 2, "BETA", false, true, 2},
    {"MatchCaseLower", 2, "beta", true, true, 1},
    {"MatchCaseCapital", 2, "Beta", true, true, 1},
    {"Phrase", 0, "beta gamma", false, true, 1},
    {"NoMatch", 0, "omega", false, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PdfViewHighlightTest, ::testing::ValuesIn(kHighlightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfViewTest, HighlightsFollowPageChangesUntilCleared) {
    auto v = shownView();
    // Highlights are computed per page shown, not once for the page current when the search
    // starts.
    v->HightlightText(QStringLiteral("beta"), false, true);
    EXPECT_EQ(v->highlightBoxes().size(), 1);
    v->setPageIndex(2);
    EXPECT_EQ(v->highlightBoxes().size(), 2);
    v->setPageIndex(1);
    EXPECT_EQ(v->highlightBoxes().size(), 0);
    v->setPageIndex(2);
    // An empty search text clears the highlight, and it stays cleared on other pages.
    v->HightlightText(QString(), false, true);
    EXPECT_EQ(v->highlightBoxes().size(), 0);
    v->setPageIndex(0);
    EXPECT_EQ(v->highlightBoxes().size(), 0);
}

// --- painting ---

TEST_F(PdfViewTest, PaintHookDrawsOverThePageWithThePageRect) {
    auto v = shownView();
    v->HightlightText(QStringLiteral("alpha"), false, true);
    const QRect word = v->highlightBoxes().value(0);
    QList<QRect> rects;
    // A direct connection makes the handler run inside the paint, while the painter is still
    // valid.
    QObject::connect(
        v.get(), &PdfView::paintPage, v.get(),
        [&](QPainter* p, QRect pageRect) {
            rects.append(pageRect);
            // The fill goes over the highlighted word, so its colour at the word shows what was
            // drawn last.
            p->fillRect(word, Qt::red); // over the highlighted word
        },
        Qt::DirectConnection);
    const QImage shot = grabViewport(*v);
    ASSERT_FALSE(rects.isEmpty());
    EXPECT_EQ(rects.last(), v->GetPageRect());
    // Red at the word's centre proves the hook ran after the page and its highlight were painted.
    EXPECT_EQ(shot.pixelColor(word.center()), QColor(Qt::red)); // drawn after page and highlights
    // The page's top-left corner, away from any text and the hook's fill, stays white.
    EXPECT_EQ(shot.pixelColor(v->GetPageRect().topLeft() + QPoint(3, 3)), QColor(Qt::white));
}

struct OverlayCase {
    // Test-name suffix, unique within its table.
    const char* name;
    std::function<void(PdfView&)> action;
    // Whether the overlay is still shown and reported after the action.
    bool stays;
};

class PdfViewOverlayTest : public PdfViewTest, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(PdfViewOverlayTest, OverlayLastsUntilTheContentChanges) {
    auto v = shownView();
    // At 150 % the page scrolls, so scrolling one pixel is possible, and changing back to 100 % is
    // a real change.
    v->setZoomPercentage(150);
    v->verticalScrollBar()->setValue(100);
    // The band is in viewport pixels, like everything the overlay draws.
    const QRect band(200, 200, 40, 30);
    v->setTransientOverlay([band](QPainter& p) { p.fillRect(band, Qt::blue); });
    // A fatal check, because without the overlay showing first the later comparison proves
    // nothing.
    ASSERT_EQ(grabViewport(*v).pixelColor(band.center()), QColor(Qt::blue));

    GetParam().action(*v);
    EXPECT_EQ(grabViewport(*v).pixelColor(band.center()) == QColor(Qt::blue), GetParam().stays);
    EXPECT_EQ(v->hasTransientOverlay(), GetParam().stays);
}

// Only a repaint asked for by the window system keeps the overlay; any change of what is shown
// drops it, even a scroll of one pixel.
const OverlayCase kOverlayCases[] = {
    {"WindowSystemRepaintKeepsIt", [](PdfView& v) { v.viewport()->repaint(); }, true},
    {"ScrollDropsIt", [](PdfView& v) { v.verticalScrollBar()->setValue(101); }, false},
    {"PageChangeDropsIt", [](PdfView& v) { v.setPageIndex(1); }, false},
    {"ZoomDropsIt", [](PdfView& v) { v.setZoomPercentage(100); }, false},
    {"ResizeDropsIt", [](PdfView& v) { v.resize(700, 500); }, false},
    {"RefreshDropsIt", [](PdfView& v) { v.refresh(); }, false},
    {"RepaintNowDropsIt", [](PdfView& v) { v.repaintNow(); }, false},
    {"HighlightDropsIt", [](PdfView& v) { v.HightlightText(QStringLiteral("beta"), false, true); }, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PdfViewOverlayTest, ::testing::ValuesIn(kOverlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An overlay goes over the view as last painted, like a drawing made straight on the screen: the
// paint hook does not run again for it, so what the hook would draw now shows only at the next
// change of content (a note just saved is not drawn twice, a rubber band reads no annotations).
TEST_F(PdfViewTest, OverlayGoesOverTheLastPictureWithoutRunningTheHook) {
    auto v = shownView();
    QColor hookColour = Qt::red;
    int hookRuns = 0;
    const QRect box(120, 120, 30, 30);
    QObject::connect(
        v.get(), &PdfView::paintPage, v.get(),
        [&](QPainter* p, QRect) {
            ++hookRuns;
            p->fillRect(box, hookColour);
        },
        Qt::DirectConnection);
    // A refresh forces a fresh paint with the hook drawing red.
    v->refresh();
    ASSERT_EQ(grabViewport(*v).pixelColor(box.center()), QColor(Qt::red));
    // Hook runs counted so far, so any further run shows up.
    const int runs = hookRuns;

    // If the hook ran again, the box would turn green, so staying red proves the overlay reused
    // the last picture.
    hookColour = Qt::green;
    const QRect band(300, 300, 20, 20);
    v->setTransientOverlay([band](QPainter& p) { p.fillRect(band, Qt::blue); });
    QImage shot = grabViewport(*v);
    EXPECT_EQ(shot.pixelColor(band.center()), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(box.center()), QColor(Qt::red));
    EXPECT_EQ(hookRuns, runs);

    // The refresh runs the hook with green and paints without the overlay.
    v->refresh();
    shot = grabViewport(*v);
    EXPECT_EQ(shot.pixelColor(box.center()), QColor(Qt::green));
    EXPECT_NE(shot.pixelColor(band.center()), QColor(Qt::blue));
}

TEST_F(PdfViewTest, RendersOncePerPageAndScale) {
    auto v = shownView();
    // The first paint renders the page image.
    grabViewport(*v);
    const int first = v->renderCount();
    EXPECT_GE(first, 1);
    grabViewport(*v);
    v->verticalScrollBar()->setValue(50);
    v->repaintNow();
    grabViewport(*v);
    // Repainting, grabbing again and scrolling reuse the rendered image, so the count stays put.
    EXPECT_EQ(v->renderCount(), first); // repaints and scrolling reuse the image

    v->setZoomPercentage(200);
    grabViewport(*v);
    // A new scale needs exactly one new render of the same page.
    EXPECT_EQ(v->renderCount(), first + 1);
    v->setPageIndex(1);
    grabViewport(*v);
    grabViewport(*v);
    // A new page renders once; a second grab of it renders nothing more.
    EXPECT_EQ(v->renderCount(), first + 2);
}

// --- pages rendered ahead ---

// Paints the view and waits until the pages around the current one are rendered ahead.
void paintAndPrefetch(PdfView& v) {
    // Pending layout events run first, and the grab forces a paint, which starts rendering ahead.
    QCoreApplication::processEvents();
    v.viewport()->grab();
    // Up to ten seconds for the background renders; a failed ASSERT here only leaves this helper,
    // not the calling test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.isPrefetchIdle(); }, 10000));
}

TEST_F(PdfViewTest, FlipToAPageRenderedAheadPaintsFromTheCache) {
    auto v = shownView();
    paintAndPrefetch(*v);
    // Page 1, the one after the current page, must have been rendered ahead.
    ASSERT_TRUE(v->hasPageImage(1));
    EXPECT_GE(v->prefetchCount(), 1);
    const int renders = v->waitedRenderCount();
    v->setPageIndex(1);
    const QImage shot = grabViewport(*v);
    // The count must not grow: the flip painted from the image rendered ahead.
    EXPECT_EQ(v->waitedRenderCount(), renders);
    // White at the page's corner shows the cached page was actually painted.
    EXPECT_EQ(shot.pixelColor(v->GetPageRect().topLeft() + QPoint(3, 3)), QColor(Qt::white));

    v->setPageIndex(0); // the page just left is kept too
    grabViewport(*v);
    EXPECT_EQ(v->waitedRenderCount(), renders);
}

struct DropCase {
    // Test-name suffix, unique within its table.
    const char* name;
    // Applied after page 1 is cached at the current zoom.
    std::function<void(PdfView&)> change;
    // Whether page 1's cached image survives the change.
    bool kept;
};

class PdfViewCacheTest : public PdfViewTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(PdfViewCacheTest, ACachedPageGoesWhenItsSizeChanges) {
    auto v = shownView();
    // Painting in fit width and then at the fixed zoom leaves the cache holding images at the
    // zoom's size, so a later switch to fit width is a real change of size.
    v->setScaleMode(PdfView::smFitWidth);
    paintAndPrefetch(*v);
    v->setScaleMode(PdfView::smZoom);
    paintAndPrefetch(*v);
    ASSERT_TRUE(v->hasPageImage(1));
    GetParam().change(*v);
    EXPECT_EQ(v->hasPageImage(1), GetParam().kept);
    // The next page is made again at its new size.
    paintAndPrefetch(*v);
    // After painting again, page 1 is back in the cache at its new size.
    EXPECT_TRUE(v->hasPageImage(1));
    const int renders = v->waitedRenderCount();
    v->setPageIndex(1);
    grabViewport(*v);
    // The flip still paints without waiting for a render.
    EXPECT_EQ(v->waitedRenderCount(), renders);
}

// ResizeInFitWidthDropsIt first renders at the fit width of 800 pixels, so narrowing the window to
// 700 changes the page width and its image is dropped.
const DropCase kDropCases[] = {
    {"ZoomDropsIt", [](PdfView& v) { v.setZoomPercentage(200); }, false},
    {"FitWidthDropsIt", [](PdfView& v) { v.setScaleMode(PdfView::smFitWidth); }, false},
    {"ResizeInFitWidthDropsIt",
     [](PdfView& v) {
         v.setScaleMode(PdfView::smFitWidth);
         paintAndPrefetch(v);
         v.resize(700, 500);
     },
     false},
    // At a fixed zoom the page keeps its size in a resized window, and its image stays good.
    {"ResizeAtAFixedZoomKeepsIt", [](PdfView& v) { v.resize(700, 500); }, true},
    {"PageChangeKeepsIt", [](PdfView& v) { v.setPageIndex(2); }, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, PdfViewCacheTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The child that clears pages for the view, killed from outside while it works on a page that makes
// the PDF library run for minutes: the page gets a second child, which overruns, and then shows as
// unrenderable; the pages around it render, and the view closes without waiting on that page.
TEST_F(PdfViewTest, AKilledClearanceChildLeavesTheViewUsable) {
    QTemporaryDir dir;
    // The book is made to keep the PDF library busy on its pages.
    const QString book = testsupport::writeNestedFormsPdf(dir.filePath(QStringLiteral("hostile.pdf")), 3, 3);
    auto v = std::make_unique<PdfView>();
    v->resize(800, 600);
    ASSERT_TRUE(v->loadFromFile(book).ok);
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    grabViewport(*v);
    using Readiness = PdfView::PageReadiness;
    // Page 2 being ready shows the child is up and has moved on to later pages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->pageReadiness(2) == Readiness::Ready; }, 30000));
    // The pid of the current clearance child, expected above 0 while it runs.
    const qint64 child = v->clearanceChildPid();
    ASSERT_GT(child, 0);
    ::kill(pid_t(child), SIGKILL);

    // Page 3 is the one the killed child was on; it must end up unrenderable within 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->pageReadiness(3) == Readiness::Unrenderable; }, 30000));
    // Pages after, at and around the bad page are visited, so rendering must go on past it both
    // ways.
    for (int page : {4, 3, 6, 2}) {
        v->setPageIndex(page);
        // On a busy machine a new clearance child may take longer than a paint waits.
        if (page != 3) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return v->pageReadiness(page) == Readiness::Ready; }, 30000));
        }
        grabViewport(*v);
        // Every visited page but 3 ends with an image.
        EXPECT_EQ(v->hasPageImage(page), page != 3) << page;
    }
    v->setPageIndex(3);
    grabViewport(*v);
    // Destroying the view while page 3 is current must return without waiting on it; a hang here
    // fails the test by timeout.
    v.reset();
}

// A view behind another tab keeps only its current page, and makes the others again once shown.
TEST_F(PdfViewTest, AHiddenViewKeepsOnlyItsPage) {
    auto v = shownView();
    // From page 1 both neighbours, pages 0 and 2, get rendered ahead.
    v->setPageIndex(1);
    paintAndPrefetch(*v);
    ASSERT_TRUE(v->hasPageImage(0) && v->hasPageImage(2));
    // Hiding keeps only the current page's image.
    v->hide();
    EXPECT_TRUE(v->hasPageImage(1));
    EXPECT_FALSE(v->hasPageImage(0) || v->hasPageImage(2));
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    // Showing again renders both neighbours ahead once more.
    paintAndPrefetch(*v);
    EXPECT_TRUE(v->hasPageImage(0) && v->hasPageImage(2));
}

TEST_F(PdfViewTest, HighlightFollowsThePageAfterAFlip) {
    auto v = shownView();
    // Highlighting starts on page 0; flipping to page 1 and painting there renders page 2 ahead,
    // text included.
    v->HightlightText(QStringLiteral("beta"), false, true);
    paintAndPrefetch(*v);
    v->setPageIndex(1);
    paintAndPrefetch(*v);
    v->setPageIndex(2); // rendered ahead, with its text
    const QImage shot = grabViewport(*v);
    const QList<QRect> boxes = v->highlightBoxes();
    // Page 2 has "Beta" and "beta", both found ignoring case.
    ASSERT_EQ(boxes.size(), 2);
    for (const QRect& box : boxes) {
        EXPECT_TRUE(v->GetPageRect().contains(box));
        // The fill shows at the box's edge, where no letter is: yellow on white.
        const QColor c = shot.pixelColor(box.topLeft() + QPoint(1, 1));
        // Yellow over white: full red, green above blue, and blue well down.
        EXPECT_EQ(c.red(), 255);
        EXPECT_LT(c.blue(), 200);
        EXPECT_GT(c.green(), c.blue());
    }
    const QByteArray dir = qgetenv("MV_ARTIFACTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/pdf_view_highlight_after_flip.png"));
    }
    v->setPageIndex(1); // betamax is no whole word
    // On page 1 only "betamax" holds beta, which a whole-word search skips.
    EXPECT_TRUE(v->highlightBoxes().isEmpty());
}

// --- the top of the view through a change of scale ---

struct ZoomCase {
    const char* name;
    // Scale mode set before scrolling.
    PdfView::ScaleMode fromMode;
    // Zoom set along with fromMode.
    int fromZoom;
    // Scale mode switched to after scrolling.
    PdfView::ScaleMode toMode;
    // Zoom set along with toMode.
    int toZoom;
};

class PdfViewZoomTest : public PdfViewTest, public ::testing::WithParamInterface<ZoomCase> {};

// The page point (in points) shown at the top left of the viewport.
QPointF topLeftPagePoint(PdfView& v) {
    const QRect r = v.GetPageRect();
    const QSizeF pt = v.pageSizePoints(v.pageIndex());
    return QPointF(std::max(0, -r.left()) * pt.width() / r.width(),
                   std::max(0, -r.top()) * pt.height() / r.height());
}

TEST_P(PdfViewZoomTest, TheTopPagePointStaysAtTheTop) {
    const ZoomCase& c = GetParam();
    auto v = shownView();
    v->setScaleMode(c.fromMode);
    v->setZoomPercentage(c.fromZoom);
    settle();
    QScrollBar* bar = v->verticalScrollBar();
    // Scrolling two fifths down and a third across puts the top-left corner well inside the page.
    bar->setValue(bar->maximum() * 2 / 5);
    v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum() / 3);
    const QPointF before = topLeftPagePoint(*v);
    // Checks that the scroll really moved into the page, so keeping the point means something.
    ASSERT_GT(before.y(), 50.0);

    v->setScaleMode(c.toMode);
    v->setZoomPercentage(c.toZoom);
    settle();
    const QPointF after = topLeftPagePoint(*v);
    // Points per pixel at the new scale; page 0 is current throughout.
    const double pointsPerPixel = v->pageSizePoints(0).height() / v->GetPageRect().height();
    // A pixel and a half of slack allows for rounding of the scroll position.
    EXPECT_NEAR(after.y(), before.y(), 1.5 * pointsPerPixel);
    // Across: the same left edge as far as the page now scrolls sideways.
    const double rightmost = v->horizontalScrollBar()->maximum() * pointsPerPixel;
    EXPECT_NEAR(after.x(), std::min(before.x(), rightmost), 1.5 * pointsPerPixel);
}

const ZoomCase kZoomCases[] = {
    {"From100To200", PdfView::smZoom, 100, PdfView::smZoom, 200},
    {"From200To100", PdfView::smZoom, 200, PdfView::smZoom, 100},
    {"From100ToFitWidth", PdfView::smZoom, 100, PdfView::smFitWidth, 100},
    {"FromFitWidthTo200", PdfView::smFitWidth, 100, PdfView::smZoom, 200},
    {"From200ToFitWidth", PdfView::smZoom, 200, PdfView::smFitWidth, 200},
};

INSTANTIATE_TEST_SUITE_P(Cases, PdfViewZoomTest, ::testing::ValuesIn(kZoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfViewTest, FitPageShowsTheWholePageFromAnyScroll) {
    auto v = shownView();
    v->setZoomPercentage(200);
    // Scrolled deep into the page at 200 %, to show the switch to fit page resets the scroll.
    v->verticalScrollBar()->setValue(500);
    v->setScaleMode(PdfView::smFitAuto);
    settle();
    EXPECT_TRUE(v->viewport()->rect().contains(v->GetPageRect()));
}

// --- selection held off for drags that draw ---

TEST_F(PdfViewTest, ADragWhileSelectionIsSuspendedSelectsNothing) {
    auto v = shownView();
    v->setAllowUserTextSelection(true);
    const QRect alpha = wordBox(*v, "alpha");
    const QRect gamma = wordBox(*v, "gamma");
    auto drag = [&] {
        // The drag runs from just inside alpha's top left to just inside gamma's bottom right,
        // over all three words.
        QTest::mousePress(v->viewport(), Qt::LeftButton, Qt::NoModifier, alpha.topLeft() + QPoint(2, 4));
        QTest::mouseMove(v->viewport(), gamma.bottomRight() - QPoint(2, 4));
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, Qt::NoModifier,
                            gamma.bottomRight() - QPoint(2, 4));
    };
    v->setSelectionSuspended(true);
    drag();
    EXPECT_TRUE(v->selectedText().isEmpty());
    // Suspension does not change the selection setting itself, only holds it off.
    EXPECT_TRUE(v->allowUserTextSelection());

    v->setSelectionSuspended(false); // the drawing is done: a drag selects again
    drag();
    EXPECT_EQ(v->selectedText(), QStringLiteral("alpha beta gamma"));

    v->setSelectionSuspended(true); // a drawing drag leaves the selection as it was
    // Another drag while suspended leaves the earlier selection in place.
    QTest::mousePress(v->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(v->selectedText(), QStringLiteral("alpha beta gamma"));
}

// --- documents that do not load ---

struct BadFileCase {
    const char* name;
    // QByteArray("") is empty but not null, so the Empty case writes a zero-length file.
    QByteArray content; // null: the file does not exist
    // Error the failed load must report.
    QPdfDocument::Error error;
};

class PdfViewBadFileTest : public PdfViewTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(PdfViewBadFileTest, UnloadedViewIsEmptyAndQuiet) {
    const BadFileCase& c = GetParam();
    // A book shown on page 2 first, so the test checks a failed load clears the earlier state.
    auto v = shownView(); // a book was showing before
    v->setPageIndex(2);
    // The case name doubles as the file name in the suite's directory.
    const QString path = dir_->filePath(QString::fromLatin1(c.name));
    if (!c.content.isNull()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
    }
    int emitted = 0;
    // Page changes and paint hook runs share one counter, which must stay at 0.
    QObject::connect(v.get(), &PdfView::pageChanged, [&] { ++emitted; });
    QObject::connect(
        v.get(), &PdfView::paintPage, v.get(), [&] { ++emitted; }, Qt::DirectConnection);

    const PdfView::LoadResult result = v->loadFromFile(path);
    // LoadResult converts to bool as false when loading fails.
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_FALSE(v->hasDocument());
    EXPECT_TRUE(v->fileName().isEmpty());
    EXPECT_EQ(v->pageCount(), 0);
    EXPECT_EQ(v->pageIndex(), 0);
    EXPECT_TRUE(v->GetPageRect().isEmpty());
    // Without a document, page, zoom and highlight calls change nothing visible.
    v->setPageIndex(1);
    v->setZoomPercentage(200);
    v->HightlightText(QStringLiteral("beta"), false, true);
    EXPECT_EQ(v->pageIndex(), 0);
    EXPECT_TRUE(v->highlightBoxes().isEmpty());

    const QImage shot = grabViewport(*v);
    // The viewport shows only the mid grey background.
    EXPECT_EQ(shot.pixelColor(shot.rect().center()), QColor(128, 128, 128)); // background only
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);
}

const BadFileCase kBadFileCases[] = {
    {"Missing", QByteArray(), QPdfDocument::Error::FileNotFound},
    {"Empty", QByteArray(""), QPdfDocument::Error::InvalidFileFormat},
    {"NotPdf", QByteArray("this is not a PDF file\n"), QPdfDocument::Error::InvalidFileFormat},
    {"Truncated", QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog"), QPdfDocument::Error::InvalidFileFormat},
};

INSTANTIATE_TEST_SUITE_P(Cases, PdfViewBadFileTest, ::testing::ValuesIn(kBadFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfViewTest, ScreenshotOfAPageAt100Percent) {
    auto v = shownView(QSize(900, 700));
    v->HightlightText(QStringLiteral("beta"), false, true);
    // The grab takes the whole widget, scroll bars included, not just the viewport.
    const QImage shot = v->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QByteArray dir = qgetenv("MV_ARTIFACTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/pdf_view_page1_100.png")));
    }
}

// --- the first page while the book loads ---

// The viewport as the first paint that comes while a book loads left it.
class PaintWhileLoading : public QObject {
public:
    // Set only around the loadFromFile call, so paints before and after are ignored.
    bool loading = false;
    // Stays null until the first paint while loading.
    QImage shot;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the first paint while loading is captured; the null check makes later ones pass.
        if (event->type() == QEvent::Paint && loading && shot.isNull()) {
            // The filter is removed before grabbing, so the paint the grab causes does not come
            // back through it.
            watched->removeEventFilter(this);
            shot = static_cast<QWidget*>(watched)->grab().toImage();
        }
        // Returning false lets every paint go through normally.
        return false;
    }
};

// The box of what is not the view's grey background: the page.
QRect pageBox(const QImage& shot) {
    // The view's background grey, as seen in the unloaded case.
    const QRgb grey = qRgb(128, 128, 128);
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) != (grey & 0xffffff))
                box |= QRect(x, y, 1, 1);
    // An empty box means the whole image is background.
    return box;
}

struct FirstPageCase {
    const char* name;
    // Scale mode set before the book loads.
    PdfView::ScaleMode mode;
    // Zoom set before the book loads.
    int zoom;
};

class PdfViewFirstPageTest : public PdfViewTest, public ::testing::WithParamInterface<FirstPageCase> {};

// A view on screen shows the first page while the book is still loading, in the place and at the
// size the loaded view shows it, with the same text on it.
TEST_P(PdfViewFirstPageTest, ShowsTheFirstPageWhileTheBookLoads) {
    PdfView v;
    v.resize(800, 600);
    // Mode and zoom are set before any book, so the early paint must apply them too.
    v.setScaleMode(GetParam().mode);
    v.setZoomPercentage(GetParam().zoom);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    // Paints queued by showing run now, before the filter is installed.
    QCoreApplication::processEvents();
    PaintWhileLoading paints;
    v.viewport()->installEventFilter(&paints);
    paints.loading = true;
    // The filter catches any paint made during this call.
    ASSERT_TRUE(v.loadFromFile(bookPath_).ok);
    paints.loading = false;
    ASSERT_FALSE(paints.shot.isNull()) << "nothing was painted while the book loaded";
    const QImage loaded = grabViewport(v);

    // Before the book is in, the view has no scroll bars yet: what is under them is left out.
    const QRect early = pageBox(paints.shot) & loaded.rect();
    EXPECT_FALSE(early.isEmpty());
    EXPECT_EQ(early, pageBox(loaded));
    // The two libraries smooth the letters a little differently; the ink is in the same places.
    int apart = 0;
    for (int y = early.top(); y <= early.bottom(); ++y)
        for (int x = early.left(); x <= early.right(); ++x)
            if (std::abs(qGray(paints.shot.pixel(x, y)) - qGray(loaded.pixel(x, y))) > 96)
                ++apart;
    // Under half a percent may differ: for a box 560 by 794 pixels, fewer than 2223 pixels.
    EXPECT_LT(apart, early.width() * early.height() / 200) << apart << " pixels differ";
}

// At 250 % the page is wider than the view and scrolls sideways; the other cases show the page
// narrower than or as wide as the view.
const FirstPageCase kFirstPageCases[] = {
    {"Zoom100", PdfView::smZoom, 100},
    {"Zoom250WiderThanTheView", PdfView::smZoom, 250},
    {"FitWidth", PdfView::smFitWidth, 100},
    {"WholePage", PdfView::smFitAuto, 100},
};
INSTANTIATE_TEST_SUITE_P(Cases, PdfViewFirstPageTest, ::testing::ValuesIn(kFirstPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
