/*
 * Stores each book's page texts in _page, with a _page_build row marking a build that is under
 * way. A book counts as indexed only when it has rows and no marker. beginBuild clears any old
 * rows and sets the marker in one transaction, endBuild removes the marker, and discardBuild
 * removes the rows and the marker together. searchPages matches the search text as a literal
 * substring using LIKE and sorts the hits by page.
 */
#include "search/page_store.h"

#include "platform/text_form.h"
#include "store/database.h"

#include <algorithm>
#include <optional>

namespace pageindex {

const char* const kIndexedSql = "SELECT id_buku FROM _page WHERE id_buku = :0";
const char* const kInsertSql = "INSERT INTO _page(id_buku,page_index,page_txt) VALUES(:0,:1,:2)";
const char* const kSearchSql = "SELECT page_index AS `HALAMAN` , page_txt AS `TEXT`\n"
                               "FROM _page WHERE page_txt LIKE :0 ESCAPE '\\' AND id_buku = :1";

namespace {

// A single row is enough to answer, so only the first step is taken.
bool hasRows(Database& db, const QString& bookId) {
    Statement q = db.prepare(QString::fromUtf8(kIndexedSql));
    q.bind(0, bookId);
    return q.step();
}

bool buildUnfinished(Database& db, const QString& bookId) {
    Statement q = db.prepare(QStringLiteral("SELECT id_buku FROM _page_build WHERE id_buku = :0"));
    q.bind(0, bookId);
    return q.step();
}

void removeMarker(Database& db, const QString& bookId) {
    db.prepare(QStringLiteral("DELETE FROM _page_build WHERE id_buku = :0")).bind(0, bookId).exec();
}

} // namespace

bool isBookIndexed(Database& db, const QString& bookId) {
    // One snapshot for both questions, so a build starting or ending in between is never half
    // seen; inside a caller's transaction that one already is.
    std::optional<Transaction> read;
    // A transaction is opened only when the caller has none open.
    if (!db.inTransaction())
        read.emplace(db, false);
    return hasRows(db, bookId) && !buildUnfinished(db, bookId);
}

bool beginBuild(Database& db, const QString& bookId) {
    Transaction t(db);
    // A complete book is left untouched. Leftover rows from an unfinished build count as
    // incomplete, so they are deleted and the build begins again.
    if (hasRows(db, bookId) && !buildUnfinished(db, bookId))
        return false;
    db.prepare(QStringLiteral("DELETE FROM _page WHERE id_buku = :0")).bind(0, bookId).exec();
    // OR IGNORE keeps a single marker when one from an earlier unfinished build is still there.
    db.prepare(QStringLiteral("INSERT OR IGNORE INTO _page_build(id_buku) VALUES(:0)"))
        .bind(0, bookId)
        .exec();
    t.commit();
    return true;
}

void endBuild(Database& db, const QString& bookId) {
    // Removing the marker is a single statement, and it alone turns the book's rows into a
    // complete index.
    removeMarker(db, bookId);
}

void discardBuild(Database& db, const QString& bookId) {
    Transaction t(db);
    db.prepare(QStringLiteral("DELETE FROM _page WHERE id_buku = :0")).bind(0, bookId).exec();
    removeMarker(db, bookId);
    t.commit();
}

// Wraps the text in % and escapes the LIKE wildcards: "50%_a" becomes "%50\%\_a%".
QString literalLikePattern(const QString& text) {
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern += u'%';
    for (const QChar c : text) {
        // The backslash is the escape character named by ESCAPE in kSearchSql, so it must be
        // escaped as well.
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

std::vector<SearchHit> searchPages(Database& db, const QString& text, qint64 bookId) {
    const QString wanted = searchForm(text);
    // An empty pattern would list every page: a text of NULs alone searches nothing.
    if (wanted.isEmpty())
        return {};
    Statement q = db.prepare(QString::fromUtf8(kSearchSql));
    q.bind(0, literalLikePattern(wanted));
    q.bind(1, bookId);
    std::vector<SearchHit> hits;
    while (q.step())
        hits.push_back({static_cast<int>(q.integer(0)), q.text(1)});
    // The index stores pages in the order they were read, which is not the book's.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SearchHit& a, const SearchHit& b) { return a.page < b.page; });
    return hits;
}

} // namespace pageindex
