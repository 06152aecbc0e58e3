#pragma once

#include <QString>

// The service's record of the book being fetched: filled by the book request, read when the
// book's tab is opened. Field names are the keys of the service's answer.
struct PendingBook {
    QString judul;         // title
    QString penerbit;      // publisher
    QString penulis;       // author
    QString daftarpustaka; // bibliography
    int halromawi = 0;     // front-matter pages numbered in Roman numerals
    int haltotal = 0;      // the service's page total
    QString isbn;
    QString nmfile;      // file name on the service and in the content folder
    QString imgfile;     // image file name
    int idbuku = 0;      // book id
    int lastid = 0;      // reading id of this reading
    QString tahunterbit; // year of publication
};
