#include "search/page_text.h"

#include <gtest/gtest.h>

namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Cases, LinesWithCrLf,
    ::testing::Values(TextCase{"EmptyPage", "\f", ""}, TextCase{"OneLine", "satu dua\n\f", "satu dua"},
                      TextCase{"TwoLines", "satu\ndua\n\f", "satu\r\ndua"},
                      TextCase{"BlocksKeepTheirEmptyLine", "judul\n\nisi\n\n\f", "judul\r\n\r\nisi"},
                      TextCase{"NoFormFeed", "satu\ndua\n", "satu\r\ndua"}),
    caseName);

} // namespace
