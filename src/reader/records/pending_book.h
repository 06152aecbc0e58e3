#pragma once

#include <QString>
#include <QtGlobal>

// The service's record of the book being fetched: filled by the book request, read when the
// book's tab is opened. The parser of the book record maps the service's member names to these.
struct PendingBook {
    QString title;
    QString publisher;
    QString author;
    QString bibliography;
    int romanPageCount = 0; // front-matter pages numbered in Roman numerals
    int pageTotal = 0;      // the service's page total
    QString isbn;
    QString fileName;  // file name on the service and in the content folder
    QString imageFile; // the cover picture's file name
    qint64 bookId = 0;
    qint64 readingId = 0; // the service's id of this reading
    QString year;         // year of publication, as the service wrote it
};
