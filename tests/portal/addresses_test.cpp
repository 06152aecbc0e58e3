#include "portal/loading_dots.h"
#include "portal/portal_addresses.h"
#include "store/user_store.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

TEST(PortalAddresses, SignInPageEncodesEveryValue) {
    qputenv("MIRAVESTA_SERVICE_URL", "https://portal.test:8443/");
    const SignedInUser user{QStringLiteral("a&u=b"), QStringLiteral("p+w #%?&alert=false"),
                            QStringLiteral("9"), QStringLiteral("1")};
    const QUrl url = portal::signInPageUrl(user, QStringLiteral("0A1B2C3D"));
    EXPECT_EQ(url.toEncoded(),
              QByteArray("https://portal.test:8443/selvor_dev/login_action.php?id_klien=67&u=a%26u%3Db"
                         "&p=p%2Bw%20%23%25%3F%26alert%3Dfalse&uid=0A1B2C3D&alert=true"));
    // What the portal reads back is exactly what was saved.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), user.UserName);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded), user.UserPassword);
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("alert")), QStringList{QStringLiteral("true")});
}

TEST(PortalAddresses, StartPage) {
    qputenv("MIRAVESTA_SERVICE_URL", "https://portal.test:8443");
    EXPECT_EQ(portal::startPageUrl(QStringLiteral("0A1B2C3D")).toEncoded(),
              QByteArray("https://portal.test:8443/selvor_dev/index.php?id_klien=67&uid=0A1B2C3D"));
}

struct DotsCase {
    const char* name;
    int tagBefore;
    const char* text;
    int tagAfter;
};

void PrintTo(const DotsCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadingDots : public ::testing::TestWithParam<DotsCase> {};

TEST_P(LoadingDots, FollowTheTable) {
    int tag = GetParam().tagBefore;
    EXPECT_EQ(portal::nextLoadingDots(tag), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(tag, GetParam().tagAfter);
}

INSTANTIATE_TEST_SUITE_P(Portal, LoadingDots,
                         ::testing::Values(DotsCase{"Tag0", 0, ". ", 1}, DotsCase{"Tag1", 1, ". . ", 2},
                                           DotsCase{"Tag2", 2, ". . . ", 3},
                                           DotsCase{"Tag3", 3, ". . . . ", 4},
                                           DotsCase{"Tag4", 4, ". . . . . ", 0},
                                           DotsCase{"Tag9", 9, ". . . . . ", 0},
                                           DotsCase{"Negative", -1, ". . . . . ", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
