/*
 * Checks findTextMatches and mergeLineBoxes against tables of cases, one gtest instance per row.
 * The match cases vary case sensitivity and whole-word mode and list the expected {start, length}
 * ranges. The merge cases list glyph boxes and the line rectangles expected from them.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "view/text_match.h"

namespace view {
// Lets gtest print a TextMatch as {start, length} in failure messages instead of raw bytes.
void PrintTo(const TextMatch& m, std::ostream* os) {
    *os << "{" << m.start << ", " << m.length << "}";
}
} // namespace view

namespace {

struct MatchCase {
    const char* name;
    const char* haystack;
    const char* needle;
    bool matchCase;
    bool wholeWord;
    QList<view::TextMatch> expected;
};

class TextMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(TextMatchTest, FindsExpectedRanges) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(view::findTextMatches(QString::fromUtf8(c.haystack), QString::fromUtf8(c.needle), c.matchCase,
                                    c.wholeWord),
              c.expected);
}

// Starts count QString positions. In "(beta),beta\r\nbeta." the \r and \n take 11 and 12, so the
// third match starts at 13.
const MatchCase kCases[] = {
    {"WholeWordBetweenBlanks", "alpha beta gamma", "beta", false, true, {{6, 4}}},
    {"WholeWordRejectsLonger", "betamax alphabeta", "beta", false, true, {}},
    {"PartMatchesInsideWords", "betamax alphabeta", "beta", false, false, {{0, 4}, {13, 4}}},
    {"DigitJoinsWord", "beta2 2beta", "beta", false, true, {}},
    {"PunctuationAndLineEndsBound", "(beta),beta\r\nbeta.", "beta", false, true, {{1, 4}, {7, 4}, {13, 4}}},
    {"IgnoresCaseByDefault", "Beta BETA beta", "beta", false, true, {{0, 4}, {5, 4}, {10, 4}}},
    {"MatchCase", "Beta BETA beta", "Beta", true, true, {{0, 4}}},
    {"NonLatinLettersJoinWord",
     "\xc3\xa9"
     "beta beta\xc3\xa9",
     "beta",
     false,
     true,
     {}},
    {"NoOverlap", "aaaa", "aa", false, false, {{0, 2}, {2, 2}}},
    // A rejected candidate must not hide a whole word that starts inside it.
    {"RetryAfterRejectedCandidate", "aa a", "a", false, true, {{3, 1}}},
    {"EmptyNeedle", "alpha", "", false, false, {}},
    {"NeedleLongerThanText", "al", "alpha", false, false, {}},
};

// Each row's name becomes the test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, TextMatchTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MergeCase {
    const char* name;
    QList<QRectF> boxes;
    QList<QRectF> expected;
};

class MergeLineBoxesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeLineBoxesTest, JoinsRunsOnALine) {
    EXPECT_EQ(view::mergeLineBoxes(GetParam().boxes), GetParam().expected);
}

// Boxes are QRectF(x, y, w, h). In LettersOfAWord the union spans x 10 to 28 and y 10 to 24,
// giving {10, 10, 18, 14}. WrapToStartOfSameBand expects a box left of its predecessor to stay
// separate even though the two overlap vertically.
const MergeCase kMergeCases[] = {
    {"LettersOfAWord", {{10, 10, 5, 12}, {16, 11, 5, 11}, {22, 10, 6, 14}}, {{10, 10, 18, 14}}},
    {"TwoLines", {{10, 10, 5, 12}, {16, 10, 5, 12}, {10, 30, 5, 12}}, {{10, 10, 11, 12}, {10, 30, 5, 12}}},
    {"WrapToStartOfSameBand", {{50, 10, 5, 12}, {10, 14, 5, 12}}, {{50, 10, 5, 12}, {10, 14, 5, 12}}},
    {"EmptyBoxesDropped", {{10, 10, 5, 12}, {15, 10, 0, 12}, {16, 10, 5, 12}}, {{10, 10, 11, 12}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MergeLineBoxesTest, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
