#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Database;

// The statements on the page-text table `_page` and on the build marker `_page_build`. All
// throw DbError.
namespace pageindex {

// The statement texts other copies of the reader run on the same file; kept exactly.
extern const char* const kIndexedSql;
extern const char* const kInsertSql;
extern const char* const kSearchSql;

// True when the book has page rows and no build of it is unfinished: a build that was killed
// leaves its marker behind, so its partial rows never count as an index.
bool isBookIndexed(Database& db, const QString& bookId);

// Starts a build in one short transaction: drops what an unfinished build left and marks the book
// as being built. False (and nothing changed) when the book turns out to be indexed already.
bool beginBuild(Database& db, const QString& bookId);
// Ends a build: the marker goes, in the same transaction as the last pages.
void endBuild(Database& db, const QString& bookId);
// Drops every row of the book and its marker, so the next opening builds it again.
void discardBuild(Database& db, const QString& bookId);

// One row of the search: the 1-based page and the page's whole stored text.
struct SearchHit {
    int page = 0;
    QString text;
    bool operator==(const SearchHit&) const = default;
};

// The LIKE pattern that finds `text` literally anywhere in a value: "%", "_" and the escape
// character "\" of the text stand for themselves.
QString literalLikePattern(const QString& text);

// The pages of the book whose text holds `text` (in its search form, searchForm()), in page
// order: a literal match in which ASCII letters match in either case, as the
// database's LIKE does. An empty search form finds nothing.
std::vector<SearchHit> searchPages(Database& db, const QString& text, qint64 bookId);

} // namespace pageindex
