#include "search/hit_excerpt.h"

#include <gtest/gtest.h>

#include <ostream>

using pageindex::hitExcerpt;

namespace {

const QString kHeader = QStringLiteral("SEJARAH NUSANTARA — EDISI KEDUA\r\nBab 3\r\n");
const QString kBody = QStringLiteral(
    "Pada abad keempat belas para pedagang berlayar dari pelabuhan ke pelabuhan membawa rempah dan kain, "
    "dan kerajaan Majapahit menguasai jalur laut di antara pulau-pulau besar.");

struct ExcerptCase {
    const char* name;
    QString page;
    const char* searched;
    QString expected;
};

void PrintTo(const ExcerptCase& c, std::ostream* os) {
    *os << c.name;
}

class Excerpts : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(Excerpts, ShowTheWordsAroundTheFirstMatch) {
    EXPECT_EQ(hitExcerpt(GetParam().page, QString::fromUtf8(GetParam().searched), 80).toStdString(),
              GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Excerpts,
    ::testing::Values(
        // Far into the page: a few whole words before the match, the running header left out.
        ExcerptCase{"MatchDeepInThePage", kHeader + kBody, "majapahit",
                    QStringLiteral("…membawa rempah dan kain, dan kerajaan Majapahit menguasai jalur laut di "
                                   "antara ")},
        // Near the start nothing is cut; line breaks become blanks.
        ExcerptCase{"MatchNearTheStart", kHeader + kBody, "bab",
                    QStringLiteral("SEJARAH NUSANTARA — EDISI KEDUA Bab 3 Pada abad keempat belas para "
                                   "pedagang berl")},
        // Only the first place counts.
        ExcerptCase{"FirstOfSeveral", kHeader + kBody + QStringLiteral(" Majapahit lagi"), "MAJAPAHIT",
                    QStringLiteral("…membawa rempah dan kain, dan kerajaan Majapahit menguasai jalur laut di "
                                   "antara ")},
        // A ligature in the stored text matches its plain letters.
        ExcerptCase{"LigatureInTheText",
                    QStringLiteral("Halaman pembuka yang cukup panjang sebelum kata yang dicari: sebuah de"
                                   "\uFB01nisi singkat."),
                    "definisi", QStringLiteral("…sebelum kata yang dicari: sebuah definisi singkat.")},
        // Text that does not hold the word literally: its beginning, as before.
        ExcerptCase{"NoLiteralMatch", kHeader + kBody, "kamus",
                    QStringLiteral("SEJARAH NUSANTARA — EDISI KEDUA Bab 3 Pada abad keempat belas para "
                                   "pedagang berl")},
        ExcerptCase{"EmptyPage", QString(), "kata", QString()}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
