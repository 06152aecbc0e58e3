#pragma once

#include "records/pending_book.h"

#include <QString>
#include <QtGlobal>

// The state of one open tab. Every field is text, as the tab's handlers read and write it:
// numbers in decimal, switches "1" (on) or "0" (off).
struct OpenBook {
    QString Title;
    QString Publisher;
    QString Author;
    QString Bibliography;
    QString BookId;
    QString ReadingId;
    QString ViewFlag = QStringLiteral("0");
    QString SquareFlag = QStringLiteral("0");
    QString TextFlag = QStringLiteral("0");
    QString ZoomIndex = QStringLiteral("2");
    QString SelectFlag = QStringLiteral("0");
    QString RomanPageCount;
    QString PageTotal;
    QString CurrentPage = QStringLiteral("1");
    QString Year;

    static OpenBook fromPending(const PendingBook& book) {
        OpenBook b;
        b.Title = book.judul;
        b.Publisher = book.penerbit;
        b.Author = book.penulis;
        b.Bibliography = book.daftarpustaka;
        b.BookId = QString::number(book.idbuku);
        b.ReadingId = QString::number(book.lastid);
        b.RomanPageCount = QString::number(book.halromawi);
        b.PageTotal = QString::number(book.haltotal);
        b.Year = book.tahunterbit;
        return b;
    }

    // A switch counts as on only when it is exactly "1".
    static bool isOn(const QString& flag) { return flag == QLatin1String("1"); }
};
