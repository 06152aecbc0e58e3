// The service's answers are read with a bounded nesting: a hostile answer can't overflow the stack.
#include "service/json_members.h"
#include "support/nested_json.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using testsupport::nestedArrays;

// One parse case: text is a whole answer object, and parsed says whether parseObject must return a
// value for it.
struct DepthCase {
    const char* name;
    QString text;
    bool parsed;
};
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ParseDepth, DeeperThanTheLimitIsNotJson) {
    EXPECT_EQ(json::parseObject(GetParam().text).has_value(), GetParam().parsed);
}

// The outer object already uses one level of json::kMaxDepth, so nesting kInside levels inside its
// "code" member fills the limit exactly, and kInside + 1 goes one over, as the AtTheLimit and
// OneLevelDeeper cases require.
const int kInside = json::kMaxDepth - 1; // levels left inside the answer's own object

// ObjectsNestedTooDeep opens kMaxDepth + 1 objects, one more than allowed. WideButShallow puts
// 50000 sibling arrays at depth two, so width must not count toward the limit. BracketsInStrings
// holds 10000 bracket pairs in string text that must not count either.
INSTANTIATE_TEST_SUITE_P(
    Answers, ParseDepth,
    ::testing::Values(
        DepthCase{"AtTheLimit", QStringLiteral("{\"code\":%1}").arg(nestedArrays(kInside)), true},
        DepthCase{"OneLevelDeeper", QStringLiteral("{\"code\":%1}").arg(nestedArrays(kInside + 1)), false},
        DepthCase{"SeventyThousandLevels", QStringLiteral("{\"code\":%1}").arg(nestedArrays(70000)), false},
        DepthCase{"ObjectsNestedTooDeep",
                  QStringLiteral("{\"a\":").repeated(json::kMaxDepth + 1) + QStringLiteral("1") +
                      QStringLiteral("}").repeated(json::kMaxDepth + 1),
                  false},
        // Brackets inside strings, escaped quotes among them, are text, not nesting.
        DepthCase{"BracketsInStrings",
                  QStringLiteral("{\"msg\":\"%1\\\"%1\"}").arg(QStringLiteral("[{").repeated(5000)), true},
        DepthCase{"WideButShallow",
                  QStringLiteral("{\"rows\":[%1[]]}").arg(QStringLiteral("[],").repeated(50000)), true}),
    [](const auto& info) { return std::string(info.param.name); });

// json::text gives a string member's decoded value and any other non-null member its compact JSON
// text; null and a missing key both give an empty QString.
TEST(JsonText, NonStringMembersReadAsTheirJsonText) {
    const auto object = json::parseObject(QStringLiteral(
        "{\"n\":100,\"b\":true,\"a\":[1,\"x\"],\"o\":{\"k\":null},\"s\":\"\\u00e9\",\"z\":null}"));
    ASSERT_TRUE(object);
    EXPECT_EQ(json::text(*object, "n"), QStringLiteral("100"));
    EXPECT_EQ(json::text(*object, "b"), QStringLiteral("true"));
    EXPECT_EQ(json::text(*object, "a"), QStringLiteral("[1,\"x\"]"));
    EXPECT_EQ(json::text(*object, "o"), QStringLiteral("{\"k\":null}"));
    EXPECT_EQ(json::text(*object, "s"), QStringLiteral("\u00e9"));
    EXPECT_EQ(json::text(*object, "z"), QString());
    EXPECT_EQ(json::text(*object, "missing"), QString());
}

// A value built in the program rather than parsed is read safely as well.
TEST(JsonText, AValueTooDeepToWriteOutReadsAsEmpty) {
    // Built directly with 70000 levels, this never goes through parseObject's depth check, so text
    // itself must return empty for it while the shallow "msg" member beside it still reads
    // normally.
    nlohmann::json deep = nlohmann::json::array();
    for (int i = 0; i < 70000; ++i)
        deep = nlohmann::json::array({std::move(deep)});
    const nlohmann::json object{{"code", std::move(deep)}, {"msg", "m"}};
    EXPECT_EQ(json::text(object, "code"), QString());
    EXPECT_EQ(json::text(object, "msg"), QStringLiteral("m"));
}

} // namespace
