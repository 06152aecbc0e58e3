/*
 * Builds the texts the copy menu puts on the clipboard: a Roman numeral by greedy subtraction, a
 * page label that gives the front pages Roman numerals and numbers the rest from 1, and the
 * six-line details block around a copied phrase.
 */
#include "reading/book_info.h"

#include "records/open_book.h"

#include <QStringList>

#include <limits>

namespace bookinfo {

QString IntToRoman(quint32 value) {
    struct Numeral {
        quint32 value;
        const char* letters;
    };
    static constexpr Numeral kTable[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                         {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                                         {5, "V"},    {4, "IV"},   {1, "I"}};
    QString out;
    // Thousands repeat without limit; reserving keeps the largest values from reallocating often.
    out.reserve(static_cast<qsizetype>(value / 1000) + 16);
    // The table runs from largest to smallest with the subtractive pairs in place, so 1994 takes
    // M, CM, XC and IV and gives "MCMXCIV".
    for (const Numeral& n : kTable) {
        while (value >= n.value) {
            out += QLatin1String(n.letters);
            value -= n.value;
        }
    }
    return out;
}

QString pageLabel(qint64 pageNumber, qint64 romanPageCount) {
    // With romanPageCount 4, page 3 gives "III" and page 5 gives "1", while page 0 gives the empty
    // numeral.
    if (pageNumber >= 0 && pageNumber <= romanPageCount &&
        pageNumber <= qint64(std::numeric_limits<quint32>::max()))
        return IntToRoman(static_cast<quint32>(pageNumber));
    return QString::number(pageNumber - romanPageCount);
}

QString bookInfoBlock(const OpenBook& book, const QString& pageLabel, const QString& phrase) {
    return QStringList{
        QStringLiteral("Judul : ") + book.Title,    QStringLiteral("Penerbit : ") + book.Publisher,
        QStringLiteral("Penulis : ") + book.Author, QStringLiteral("Halaman : ") + pageLabel,
        QStringLiteral("Frase : ") + phrase,        QStringLiteral("Tahun Terbit : ") + book.Year}
        .join(QStringLiteral("\r\n"));
}

} // namespace bookinfo
