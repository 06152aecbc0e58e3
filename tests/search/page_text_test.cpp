/*
 * Pins down, with table-driven cases, the text transforms the page index uses. storedPageText
 * turns each CR LF pair into one blank and leaves a lone CR or LF alone. linesWithCrLf joins the
 * extractor's lines by CR LF, dropping the trailing newline and form feed. storedLayoutText does
 * both in one pass, and each of its cases is checked against the two-step result as well as
 * against a fixed expected text.
 */
#include "search/page_text.h"

#include <gtest/gtest.h>

namespace {

// One case: name becomes the gtest case name through caseName, so it must be unique in its suite
// and hold only letters, digits and underscores; in and out are read as UTF-8.
struct TextCase {
    const char* name;
    const char* in;
    const char* out;
};

std::string caseName(const ::testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class StoredPageText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StoredPageText, EachCrLfPairBecomesOneBlank) {
    EXPECT_EQ(pageindex::storedPageText(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPageText,
    ::testing::Values(TextCase{"Empty", "", ""}, TextCase{"NoBreak", "satu dua", "satu dua"},
                      TextCase{"OnePair", "satu\r\ndua", "satu dua"},
                      TextCase{"TwoPairsInARowGiveTwoBlanks", "satu\r\n\r\ndua", "satu  dua"},
                      TextCase{"LoneCrStays", "satu\rdua", "satu\rdua"},
                      TextCase{"LoneLfStays", "satu\ndua", "satu\ndua"},
                      TextCase{"LfCrIsNoPair", "satu\n\rdua", "satu\n\rdua"},
                      TextCase{"CrBeforeAPair", "satu\r\r\ndua", "satu\r dua"},
                      TextCase{"PairAfterLf", "satu\n\r\ndua", "satu\n dua"},
                      TextCase{"PairsAtBothEnds", "\r\nsatu\r\n", " satu "},
                      TextCase{"NonAscii", "Bukü\r\nçok", "Bukü çok"}),
    caseName);

class LinesWithCrLf : public ::testing::TestWithParam<TextCase> {};

TEST_P(LinesWithCrLf, JoinsTheExtractorsLinesByCrLf) {
    EXPECT_EQ(pageindex::linesWithCrLf(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

// The extractor's page text ends in a newline and a form feed, and as the cases show, that ending
// adds no trailing CR LF, while an empty line between blocks survives as a doubled CR LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinesWithCrLf,
    ::testing::Values(TextCase{"EmptyPage", "\f", ""}, TextCase{"OneLine", "satu dua\n\f", "satu dua"},
                      TextCase{"TwoLines", "satu\ndua\n\f", "satu\r\ndua"},
                      TextCase{"BlocksKeepTheirEmptyLine", "judul\n\nisi\n\n\f", "judul\r\n\r\nisi"},
                      TextCase{"NoFormFeed", "satu\ndua\n", "satu\r\ndua"}),
    caseName);

} // namespace

namespace {

class StoredLayoutText : public ::testing::TestWithParam<TextCase> {};

// The one-pass form must give what the index always stored: the lines joined by CR LF, then each
// pair made a blank in the normalised text.
TEST_P(StoredLayoutText, StoresWhatJoiningByCrLfAndStoringStored) {
    const QString layout = QString::fromUtf8(GetParam().in);
    const QString stored = pageindex::storedLayoutText(layout);
    EXPECT_EQ(stored, pageindex::storedPageText(pageindex::linesWithCrLf(layout)));
    EXPECT_EQ(stored, QString::fromUtf8(GetParam().out));
}

// Each case also has to equal the two-step result, so the changes beyond line breaks in the
// Ligature, mark and no-break space cases come from storedPageText's normalising, not from the
// joining; FormFeedInside shows that only a final form feed is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredLayoutText,
    ::testing::Values(TextCase{"EmptyPage", "\f", ""}, TextCase{"NoFormFeed", "satu\ndua\n", "satu dua"},
                      TextCase{"Blocks", "judul\n\nisi\n\n\f", "judul  isi"},
                      TextCase{"CrBeforeTheBreak", "satu\r\ndua\n\f", "satu\r dua"},
                      TextCase{"LoneCr", "satu\rdua\n\f", "satu\rdua"},
                      TextCase{"FormFeedInside", "satu\fdua\n\f", "satu\fdua"},
                      TextCase{"Ligature", "\xef\xac\x81le\n\f", "file"},
                      TextCase{"MarkAfterABreak", "cafe\n\xcc\x81\n\f", "cafe \xcc\x81"},
                      TextCase{"MarkBeforeABreak", "cafe\xcc\x81\nlagi\n\f", "caf\xc3\xa9 lagi"},
                      TextCase{"NoBreakSpaceAtTheEnd", "harga\xc2\xa0\n\f", "harga "}),
    caseName);

} // namespace
