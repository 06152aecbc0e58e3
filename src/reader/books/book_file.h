#pragma once

#include <QString>

#include <chrono>

// What the check of a book file found.
struct BookCheck {
    enum class Result {
        Readable,   // the PDF library opens it, finds pages and loads the first one
        Unreadable, // the library says it is no PDF it can open, or it has no page
        Refused,    // the library looped, blew up or crashed on it: over the check's limits
        NotChecked, // the check itself could not run (its helper did not start): nothing is known of the file
    };
    Result result = Result::Unreadable;
    int pages = 0;
    QString why; // for the log
};

// The check itself, in the calling process: the PDF library opens the file, counts its pages and
// loads the first one. Looking at the file's first and last bytes is not enough: a linearized PDF
// cut just after its first end marker looks whole and still fails to open. Only the helper program
// calls this, with its limits set, since a hostile file can make the library never return.
BookCheck checkBookHere(const QString& path);

// Checks the book in a child (the helper program) bounded in time and memory, so that no file can
// hold or take down the reader. Blocks for at most about `timeLimit`; any thread.
BookCheck checkBook(const QString& path, std::chrono::milliseconds timeLimit = std::chrono::seconds(5));

// The user's text for a book file that does not pass the check.
QString bookCheckFailure(const BookCheck& check, const QString& path);

// Removes the ".part" files a killed download left in the content folder; they never hold a whole
// book. Returns how many were removed; a file that can't be removed is logged and left.
int removeStrayPartFiles(const QString& contentFolder);
