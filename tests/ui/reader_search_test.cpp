// A book opened in the reader gets its page-text index behind the indexing strip, and a word
// searched from the tool bar lists its pages and shows the chosen one with the word highlighted.
#include "books/reader_area.h"
#include "search/form_search.h"
#include "support/gui_helpers.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/pdf_fixture.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "view/pdf_view.h"
#include "widgets/image_button.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::child;
using testsupport::saveArtifact;
using testsupport::ScriptedPrompts;
using testsupport::waitFor;

namespace {

// Counts the strip's appearances and remembers the bar's range while it showed.
class StripWatch : public QObject {
public:
    int shows = 0;
    int hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show)
            ++shows;
        else if (e->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

class ReaderSearch : public testsupport::ReaderWindowSuite {
protected:
    void SetUp() override { startReader(QStringLiteral("55")); }
};

TEST_F(ReaderSearch, OpeningIndexesTheBookAndAToolBarSearchShowsTheHighlightedPage) {
    StripWatch watch;
    child<QWidget>(area, QStringLiteral("panelIndexing"))->installEventFilter(&watch);

    // Twelve pages; the word "samudra" stands on pages 3 and 12 only.
    QTemporaryDir dir;
    const QString file =
        testsupport::writeLinedPdf(dir.filePath(QStringLiteral("book.pdf")), 12, 3, [](int page, int line) {
            const bool word = (page == 3 || page == 12) && line == 2;
            return word ? QStringLiteral("luas samudra biru %1").arg(page)
                        : QStringLiteral("halaman %1 baris %2").arg(page).arg(line);
        });
    PendingBook book;
    book.title = QStringLiteral("Buku Laut");
    book.bookId = 301;
    book.pageTotal = 12;
    ASSERT_NE(area->prosesJQVFile(book, file), nullptr);
    ASSERT_TRUE(waitFor([&] { return watch.hides >= 1; }));
    EXPECT_EQ(watch.shows, 1);
    EXPECT_EQ(child<QProgressBar>(area, QStringLiteral("ProgressBar1"))->maximum(), 12);
    EXPECT_EQ(child<QProgressBar>(area, QStringLiteral("ProgressBar1"))->value(), 12);

    auto* box = child<QLineEdit>(area, QStringLiteral("ePencarianKata"));
    box->setText(QStringLiteral("Samudra"));
    QTest::keyClick(box, Qt::Key_Return);
    FormSearch* search = form->formSearch();
    ASSERT_TRUE(waitFor([&] { return search->isVisible(); }));
    ASSERT_EQ(search->gridRowCount(), 4); // the header, two hits and the grid's empty last row
    EXPECT_EQ(search->Cells(0, 1), QStringLiteral("3"));
    EXPECT_EQ(search->Cells(0, 2), QStringLiteral("12"));
    EXPECT_EQ(search->Cells(0, 3), QString());
    saveArtifact(search->grab(), QStringLiteral("search-window.png"));

    search->sGridDblClickCell(2, 0);
    view::PdfView* v = area->GetActivePdfView();
    EXPECT_EQ(v->pageIndex(), 11);
    EXPECT_EQ(v->highlightedText(), QStringLiteral("Samudra"));
    EXPECT_EQ(v->highlightBoxes().size(), 1);
    saveArtifact(form->grab(), QStringLiteral("search-page-highlighted.png"));
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

// The strip as a build shows it: the label at the left, the bar from 96 pixels to the strip's right
// edge without a percentage, at any window width.
TEST_F(ReaderSearch, TheIndexingStripHasTheLabelAtItsLeftAndABarWithoutTextFrom96PixelsToItsRightEdge) {
    Q_EMIT area->readerToFrontRequested();
    area->showIndexingStarted(40);
    area->showIndexingProgress(17);
    auto* strip = child<QWidget>(area, QStringLiteral("panelIndexing"));
    auto* bar = child<QProgressBar>(area, QStringLiteral("ProgressBar1"));
    auto* label = strip->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Indexing Page "));
    EXPECT_FALSE(bar->isTextVisible());
    for (const int width : {1200, 640}) {
        form->resize(width, 700);
        ASSERT_TRUE(waitFor([&] { return strip->isVisible() && strip->width() == area->width(); })) << width;
        QCoreApplication::processEvents();
        EXPECT_EQ(strip->geometry(), QRect(0, area->height() - 22, area->width(), 22)) << width;
        EXPECT_EQ(label->geometry().topLeft(), QPoint(0, 0)) << width;
        EXPECT_EQ(bar->geometry().left(), 96) << width;
        EXPECT_EQ(bar->geometry().right(), strip->width() - 1) << width;
        EXPECT_EQ(bar->value(), 17);
    }
    saveArtifact(strip->grab(), QStringLiteral("indexing-strip.png"));
    area->hideIndexing();
}

} // namespace
