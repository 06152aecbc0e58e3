/*
 * Checks how a book's index state is read from its page rows and the build marker. beginBuild sets
 * the marker and, as the second test shows, deletes rows a killed build left. endBuild completes
 * the index and discardBuild removes the marker. isBookIndexed is true only when the book has rows
 * and no marker.
 */
#include "search/book_pdf.h"

#include <gtest/gtest.h>

using namespace pageindex;

namespace {

using searchtest::PageDb;

TEST(PageStore, ABookCountsAsIndexedOnlyWithRowsAndNoUnfinishedBuild) {
    PageDb t;
    const QString book = QStringLiteral("55");
    EXPECT_FALSE(isBookIndexed(t.db, book));

    ASSERT_TRUE(beginBuild(t.db, book));
    t.addPage(55, 1, QStringLiteral("satu"));
    // The state a build killed here leaves behind: rows, and the marker.
    EXPECT_FALSE(isBookIndexed(t.db, book));

    endBuild(t.db, book);
    EXPECT_TRUE(isBookIndexed(t.db, book));
    EXPECT_FALSE(isBookIndexed(t.db, QStringLiteral("56")));
    EXPECT_FALSE(beginBuild(t.db, book)) << "a complete index is never built again";
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page")), 1);
}

TEST(PageStore, ABuildAfterAKilledOneStartsFromNoRows) {
    PageDb t;
    t.addPage(56, 1, QStringLiteral("buku lain"));
    ASSERT_TRUE(beginBuild(t.db, QStringLiteral("55")));
    t.addPage(55, 1, QStringLiteral("satu"));
    t.addPage(55, 2, QStringLiteral("dua"));

    // A second beginBuild while the first marker still stands starts over: book 55's two rows are
    // deleted, book 56's row stays, and one marker remains.
    ASSERT_TRUE(beginBuild(t.db, QStringLiteral("55")));
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page WHERE id_buku=55")), 0);
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page WHERE id_buku=56")), 1);
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page_build")), 1);

    discardBuild(t.db, QStringLiteral("55"));
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page_build")), 0);
}

TEST(PageStore, RowsOfAnotherClientWithoutAnyMarkerCountAsAnIndex) {
    PageDb t;
    t.addPage(55, 1, QStringLiteral("satu"));
    EXPECT_TRUE(isBookIndexed(t.db, QStringLiteral("55")));
}

} // namespace
