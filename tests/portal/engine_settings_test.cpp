#include "portal/engine_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct FlagsCase {
    const char* name;
    QByteArray userFlags;
    QByteArray expected;
};

class EngineFlags : public ::testing::TestWithParam<FlagsCase> {};

// The user's own flags stay as they are, and the program's are added once.
TEST_P(EngineFlags, AddsEachFlagOnceAndKeepsTheUsers) {
    EXPECT_EQ(portal::withFlags(GetParam().userFlags, "--disable-gpu"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineFlags,
                         ::testing::Values(FlagsCase{"None", "", "--disable-gpu"},
                                           FlagsCase{"UsersKept", "--lang=id --no-proxy-server",
                                                     "--lang=id --no-proxy-server --disable-gpu"},
                                           FlagsCase{"AlreadyThere", " --disable-gpu ", "--disable-gpu"},
                                           FlagsCase{"SimilarFlagIsAnother", "--disable-gpu-compositing",
                                                     "--disable-gpu-compositing --disable-gpu"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineRenderNode, OnlyAUsableRenderNodeCountsAsAGpu) {
    QTemporaryDir dri;
    EXPECT_FALSE(portal::hasRenderNode(dri.filePath(QStringLiteral("missing"))));
    QFile card(dri.filePath(QStringLiteral("card0")));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    EXPECT_FALSE(portal::hasRenderNode(dri.path()));
    QFile node(dri.filePath(QStringLiteral("renderD128")));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    EXPECT_TRUE(portal::hasRenderNode(dri.path()));
}

} // namespace
