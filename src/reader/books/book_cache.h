#pragma once

#include <QString>

class Database;
class Prompts;

// The local list of downloaded book files (table _jqv): at most ten rows, the oldest row evicted
// together with its file. Rows are written before a download starts and never updated.
class BookCache {
public:
    static constexpr int kMaxRows = 10;

    explicit BookCache(Database& db) : db_(db) {}

    // True when a row names this path.
    bool IsBookFileCached(const QString& path);

    // Records path unless a row names it already, evicting the oldest row and its file at ten
    // rows. All or nothing: throws DbError, or std::runtime_error when the evicted file can't be
    // deleted, and then the table is as it was.
    void enter(const QString& path, const QString& added);

private:
    Database& db_;
};

// The local date and time as the cache's "added" text.
QString cacheTimeNow();

// GUI thread, before a book is fetched into path: enters it in the cache and removes a part file
// a crashed run left. A failure is shown and gives false; then nothing may be fetched.
bool prepareBookDownload(Database& db, const QString& path, Prompts& prompts);
