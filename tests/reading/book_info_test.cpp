/*
 * Checks the pure bookinfo helpers. These are IntToRoman from zero up to the largest quint32,
 * pageLabel's change from roman numerals for front matter to arabic numbers counted from one, and
 * bookInfoBlock's six-line layout.
 */
#include "reading/book_info.h"
#include "records/open_book.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// name becomes the test-name suffix; value is converted and compared with roman.
struct RomanCase {
    const char* name;
    quint32 value;
    const char* roman;
};

class IntToRomanTest : public ::testing::TestWithParam<RomanCase> {};

TEST_P(IntToRomanTest, GivesTheNumeral) {
    EXPECT_EQ(bookinfo::IntToRoman(GetParam().value), QString::fromLatin1(GetParam().roman));
}

// Zero gives an empty string. With no symbol above M, thousands simply repeat, so 4000 gives
// "MMMM".
INSTANTIATE_TEST_SUITE_P(Values, IntToRomanTest,
                         ::testing::Values(RomanCase{"Zero", 0, ""}, RomanCase{"Three", 3, "III"},
                                           RomanCase{"Four", 4, "IV"}, RomanCase{"Nine", 9, "IX"},
                                           RomanCase{"Fourteen", 14, "XIV"}, RomanCase{"Forty", 40, "XL"},
                                           RomanCase{"Ninety", 90, "XC"}, RomanCase{"FourHundred", 400, "CD"},
                                           RomanCase{"NineHundred", 900, "CM"},
                                           RomanCase{"Y1994", 1994, "MCMXCIV"},
                                           RomanCase{"NoUpperLimit", 4000, "MMMM"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IntToRomanTest, LargestValueIsAllThousandsAndTheRest) {
    // The result is about 4.3 million characters long, so only its size, tail and count of M's are
    // checked, not the whole string.
    const QString roman = bookinfo::IntToRoman(4294967295u);
    EXPECT_EQ(roman.size(), 4294967 + 5);                  // 295 is "CCXCV"
    EXPECT_TRUE(roman.endsWith(QStringLiteral("MCCXCV"))); // 4294967295 = 4294967 * 1000 + 295
    EXPECT_EQ(roman.count(u'M'), 4294967);
}

struct LabelCase {
    const char* name;
    int page;
    int romanPages;
    const char* label;
};

class PageLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PageLabelTest, RomanUpToTheFrontMatterThenCountedFromOne) {
    EXPECT_EQ(bookinfo::pageLabel(GetParam().page, GetParam().romanPages),
              QString::fromLatin1(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageLabelTest,
    ::testing::Values(LabelCase{"FourFront_Page1", 1, 4, "I"}, LabelCase{"FourFront_Page2", 2, 4, "II"},
                      LabelCase{"FourFront_Page3", 3, 4, "III"}, LabelCase{"FourFront_Page4", 4, 4, "IV"},
                      LabelCase{"FourFront_Page5", 5, 4, "1"}, LabelCase{"FourFront_Page6", 6, 4, "2"},
                      LabelCase{"FourFront_Page7", 7, 4, "3"}, LabelCase{"NoFront_Page1", 1, 0, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BookInfoBlockTest, SixLinesJoinedByCrLfWithNoneAtTheEnd) {
    OpenBook book;
    book.Title = QStringLiteral("Sejarah Nusantara — Édisi Kedua");
    book.Publisher = QStringLiteral("Penerbit Ombak");
    book.Author = QStringLiteral("R. Soekmono");
    book.Year = QStringLiteral("1973");
    // The bibliography is set only to show it stays out of the block.
    book.Bibliography = QStringLiteral("not part of the block");
    // The phrase's own CR LF passes through unchanged, so the result holds more line breaks than
    // the six fields alone would give.
    EXPECT_EQ(bookinfo::bookInfoBlock(book, QStringLiteral("3"), QStringLiteral("two\r\nlines")),
              QStringLiteral(
                  "Judul : Sejarah Nusantara — Édisi Kedua\r\nPenerbit : Penerbit Ombak\r\n"
                  "Penulis : R. Soekmono\r\nHalaman : 3\r\nFrase : two\r\nlines\r\nTahun Terbit : 1973"));
}

} // namespace
