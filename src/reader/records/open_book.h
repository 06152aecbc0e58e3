#pragma once

#include "records/pending_book.h"

#include <QString>
#include <QtGlobal>

// The state of one open tab. Ids become text only where they are sent or compared as text.
struct OpenBook {
    QString Title;
    QString Publisher;
    QString Author;
    QString Bibliography;
    qint64 BookId = 0;
    qint64 ReadingId = 0;
    // The annotation switches and text selection.
    bool ViewFlag = false;
    bool SquareFlag = false;
    bool TextFlag = false;
    bool SelectFlag = false;
    int ZoomIndex = 2;
    int RomanPageCount = 0;
    int PageTotal = 0;
    int CurrentPage = 1; // 1-based
    QString Year;

    static OpenBook fromPending(const PendingBook& book) {
        OpenBook b;
        b.Title = book.title;
        b.Publisher = book.publisher;
        b.Author = book.author;
        b.Bibliography = book.bibliography;
        b.BookId = book.bookId;
        b.ReadingId = book.readingId;
        b.RomanPageCount = book.romanPageCount;
        b.PageTotal = book.pageTotal;
        b.Year = book.year;
        return b;
    }
};
