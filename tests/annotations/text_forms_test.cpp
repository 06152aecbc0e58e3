/*
 * Checks the text forms used for annotation fonts and colours, in both directions: a set of font
 * styles against a four-letter text of T and F, a colour value against a name, a $-prefixed hex
 * text or a decimal text, and a colour value against a QColor. Each parameterised suite takes its
 * cases from a table of small structs. The last lambda of each instantiation names the test after
 * the case's name field, so a failure reports that name.
 */
#include "annotations/colour_text.h"
#include "annotations/font_style.h"

#include <gtest/gtest.h>

using namespace annot;

namespace {

// One case that must convert both ways: name labels the test, and style and text must map to each
// other.
struct StyleCase {
    const char* name;
    FontStyles style;
    const char* text;
};

class FontStyleTextTest : public ::testing::TestWithParam<StyleCase> {};

// Writing, then reading: the letters stand for Bold, Italic, Underline and StrikeOut in that
// order, so Bold plus Underline gives TFTF.
TEST_P(FontStyleTextTest, BothWays) {
    const StyleCase& c = GetParam();
    EXPECT_EQ(FontStyleToText(c.style), QString::fromLatin1(c.text));
    EXPECT_EQ(TextToFontStyle(QString::fromLatin1(c.text)), c.style);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontStyleTextTest,
    ::testing::Values(
        StyleCase{"None", {}, "FFFF"},
        StyleCase{"BoldUnderline", FontStyle::Bold | FontStyle::Underline, "TFTF"},
        StyleCase{"All", FontStyle::Bold | FontStyle::Italic | FontStyle::Underline | FontStyle::StrikeOut,
                  "TTTT"},
        StyleCase{"ItalicStrikeOut", FontStyle::Italic | FontStyle::StrikeOut, "FTFT"}),
    [](const auto& info) { return std::string(info.param.name); });

// A case for reading only, with texts that the writer never produces, such as short or lower-case
// ones.
struct ReadStyleCase {
    const char* name;
    const char* text;
    FontStyles style;
};

class TextToFontStyleTest : public ::testing::TestWithParam<ReadStyleCase> {};

// Only an upper-case T in one of the first four places sets a style. A t, any other letter, a
// missing place and a fifth letter all leave it off, so YTXT gives Italic and StrikeOut.
TEST_P(TextToFontStyleTest, ReadsOnlyUpperCaseTInFirstFour) {
    EXPECT_EQ(TextToFontStyle(QString::fromLatin1(GetParam().text)), GetParam().style);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextToFontStyleTest,
    ::testing::Values(ReadStyleCase{"LowerCase", "tttt", {}}, ReadStyleCase{"Empty", "", {}},
                      ReadStyleCase{"BoldAlone", "T", FontStyle::Bold},
                      ReadStyleCase{"ShortText", "FT", FontStyle::Italic},
                      ReadStyleCase{"FifthIgnored", "FFFFT", {}},
                      ReadStyleCase{"OtherLetters", "YTXT", FontStyle::Italic | FontStyle::StrikeOut}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColorCase {
    const char* name;
    TColor color;
    const char* text;
};

class ColorTextTest : public ::testing::TestWithParam<ColorCase> {};

// Each value must write exactly its text and read back to the same value. Named values write their
// name; the others write $ and eight upper-case hex digits.
TEST_P(ColorTextTest, BothWays) {
    const ColorCase& c = GetParam();
    EXPECT_EQ(ColorToString(c.color), QString::fromLatin1(c.text));
    EXPECT_EQ(StringToColor(QString::fromLatin1(c.text)), std::optional<TColor>(c.color));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorTextTest,
    ::testing::Values(ColorCase{"Black", 0x000000, "clBlack"}, ColorCase{"Red", 0x0000FF, "clRed"},
                      ColorCase{"Blue", 0xFF0000, "clBlue"}, ColorCase{"Maroon", 0x000080, "clMaroon"},
                      ColorCase{"Silver", 0xC0C0C0, "clSilver"},
                      ColorCase{"MoneyGreen", 0xC0DCC0, "clMoneyGreen"},
                      ColorCase{"MedGray", 0xA4A0A0, "clMedGray"},
                      ColorCase{"WindowText", TColor(0xFF000008u), "clWindowText"},
                      ColorCase{"ScrollBar", TColor(0xFF000000u), "clScrollBar"},
                      ColorCase{"Background", TColor(0xFF000001u), "clBackground"},
                      ColorCase{"ActiveCaption", TColor(0xFF000002u), "clActiveCaption"},
                      ColorCase{"Highlight", TColor(0xFF00000Du), "clHighlight"},
                      ColorCase{"BtnFace", TColor(0xFF00000Fu), "clBtnFace"},
                      ColorCase{"MenuBar", TColor(0xFF00001Eu), "clMenuBar"},
                      ColorCase{"None", 0x1FFFFFFF, "clNone"}, ColorCase{"Default", 0x20000000, "clDefault"},
                      // Pale yellow: red F7, green F4, blue B3, the low byte red.
                      ColorCase{"Unnamed", 11793655, "$00B3F4F7"},
                      ColorCase{"SmallValue", 0x000001, "$00000001"},
                      ColorCase{"UnnamedSystem", TColor(0xFF000019u), "$FF000019"}),
    [](const auto& info) { return std::string(info.param.name); });

// A case for reading only: color is nullopt where the text must be refused.
struct ReadColorCase {
    const char* name;
    const char* text;
    std::optional<TColor> color;
};

class StringToColorTest : public ::testing::TestWithParam<ReadColorCase> {};

TEST_P(StringToColorTest, Reads) {
    EXPECT_EQ(StringToColor(QString::fromLatin1(GetParam().text)), GetParam().color);
}

// Names and hex digits match in any case. Decimal may be negative, so -16777208 reads as
// 0xFF000008 (2^32 − 16777208). Leading blanks are skipped, but a trailing blank fails. $FFFFFFFF
// passes while nine digits fail, and 2147483648, one past the largest 32-bit signed int, is
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, StringToColorTest,
                         ::testing::Values(ReadColorCase{"NameAnyCase", "CLRED", 0x0000FF},
                                           ReadColorCase{"LowerHex", "$00b3f4f7", 11793655},
                                           ReadColorCase{"Decimal", "255", 255},
                                           ReadColorCase{"NegativeDecimal", "-16777208", TColor(0xFF000008u)},
                                           ReadColorCase{"ZeroXHex", "0xFF", 255},
                                           ReadColorCase{"LeadingBlanks", "  $10", 16},
                                           ReadColorCase{"FullHexRange", "$FFFFFFFF", -1},
                                           ReadColorCase{"AliasNotInTable", "clLtGray", std::nullopt},
                                           ReadColorCase{"Empty", "", std::nullopt},
                                           ReadColorCase{"OnlyPrefix", "$", std::nullopt},
                                           ReadColorCase{"TrailingBlank", "$FF ", std::nullopt},
                                           ReadColorCase{"HexTooLong", "$100000000", std::nullopt},
                                           ReadColorCase{"DecimalTooLarge", "2147483648", std::nullopt},
                                           ReadColorCase{"Garbage", "red", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// A QColor packs with red in the low byte: 247 + 244·256 + 179·65536 = 11793655, which is
// $00B3F4F7, and it unpacks back to the same QColor.
TEST(ColorTexts, ChosenColoursKeepRedInLowByte) {
    EXPECT_EQ(fromQColor(QColor(247, 244, 179)), 11793655);
    EXPECT_EQ(toQColor(11793655), QColor(247, 244, 179));
}

} // namespace
