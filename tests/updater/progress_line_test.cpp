/*
 * Checks that updater::progressLine renders a net::DownloadProgress as one English sentence of
 * five values, each with the number separators of the QLocale built from the case's language and
 * territory. Each LineCase carries its own progress and expected text, and the same name serves
 * PrintTo and the generated test name. From kMidWay, the fields are read as received bytes, total
 * bytes, bytes per second and elapsed seconds.
 */
#include "updater/progress_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct LineCase {
    const char* name;
    QLocale::Language language;
    QLocale::Territory territory;
    net::DownloadProgress progress;
    const char* line;
};
// Prints only the name, so a failing case is reported by its name and not by its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLine, ShowsTheFiveValuesWithTheLocalesSeparators) {
    const LineCase& c = GetParam();
    EXPECT_EQ(updater::progressLine(c.progress, QLocale(c.language, c.territory)).toStdString(), c.line);
}

// 5 MB of 8 MB at 40 Kb/sec after 2 minutes: (8388608 - 5242880) / 40960 s = 76.8 s = 1.28 min.
const net::DownloadProgress kMidWay{5242880, 8388608, 40960, 120};

INSTANTIATE_TEST_SUITE_P(
    Values, ProgressLine,
    ::testing::Values(
        LineCase{"EnglishGroupsThousands", QLocale::English, QLocale::UnitedStates, kMidWay,
                 "5,120.00 of 8,192.00 Kb proceed, speed 40.00 Kb/sec, elapsed 2.00 min, remains 1.28 min"},
        LineCase{"IndonesianSwapsSeparators", QLocale::Indonesian, QLocale::Indonesia, kMidWay,
                 "5.120,00 of 8.192,00 Kb proceed, speed 40,00 Kb/sec, elapsed 2,00 min, remains 1,28 min"},
        LineCase{"CLocaleStillGroups", QLocale::C, QLocale::AnyTerritory, kMidWay,
                 "5,120.00 of 8,192.00 Kb proceed, speed 40.00 Kb/sec, elapsed 2.00 min, remains 1.28 min"},
        LineCase{"FractionsRoundToTwoDecimals",
                 QLocale::English,
                 QLocale::UnitedStates,
                 {1537, 1000000, 3000, 7},
                 "1.50 of 976.56 Kb proceed, speed 2.93 Kb/sec, elapsed 0.12 min, remains 5.55 min"},
        LineCase{"NoSizeAnnounced",
                 QLocale::English,
                 QLocale::UnitedStates,
                 {2048000, -1, 20480, 90},
                 "2,000.00 of 0.00 Kb proceed, speed 20.00 Kb/sec, elapsed 1.50 min, remains 0.00 min"},
        LineCase{"SpeedZeroAtTheStart",
                 QLocale::English,
                 QLocale::UnitedStates,
                 {0, 4096, 0, 0},
                 "0.00 of 4.00 Kb proceed, speed 0.00 Kb/sec, elapsed 0.00 min, remains 0.00 min"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
