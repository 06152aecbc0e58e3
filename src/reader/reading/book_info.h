#pragma once

#include <QString>
#include <QtGlobal>

struct OpenBook;

// The texts the copy menu puts on the clipboard.
namespace bookinfo {

// Roman numeral in upper case; empty for 0. There is no upper limit: 4000 gives "MMMM".
QString IntToRoman(quint32 value);

// The label of 1-based page `pageNumber` in a book whose first `romanPageCount` pages are
// numbered in Roman numerals: those pages by their numeral, the later ones from 1 on. Both
// values are within the 32-bit range.
QString pageLabel(qint64 pageNumber, qint64 romanPageCount);

// The six lines "Judul : ", "Penerbit : ", "Penulis : ", "Halaman : ", "Frase : ",
// "Tahun Terbit : ", joined by CR LF with none after the last.
QString bookInfoBlock(const OpenBook& book, const QString& pageLabel, const QString& phrase);

} // namespace bookinfo
