/*
 * Table-driven checks of toggleSwitch, which takes the three annotation switches and a clicked
 * button and returns the new switches plus whether to repaint. The cases show its rules: Square
 * and Text each end the other, turning either on from all-off also turns View on, and turning View
 * off clears both modes. In every case a repaint is expected exactly when View changes.
 */
#include "annotations/annotation_switches.h"

#include <gtest/gtest.h>

using namespace annot;

namespace {

// One row of the table; the name becomes the test's suffix through the lambda at the end of the
// instantiation.
struct ToggleCase {
    const char* name;
    AnnotationSwitches start;
    SwitchButton click;
    AnnotationSwitches expected;
    bool repaint;
};

// Named states; kSquare and kText both keep the View flag set, since neither mode appears with the
// display off.
constexpr AnnotationSwitches kOff{false, false, false};
constexpr AnnotationSwitches kView{true, false, false};
constexpr AnnotationSwitches kSquare{true, true, false};
constexpr AnnotationSwitches kText{true, false, true};

class ToggleSwitchTest : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleSwitchTest, KeepsTheRules) {
    const ToggleCase& c = GetParam();
    const ToggleResult r = toggleSwitch(c.start, c.click);
    EXPECT_EQ(r.switches, c.expected);
    EXPECT_EQ(r.repaint, c.repaint);
}

// The naming lambda turns each case's name into a test name, so the names must stay unique and
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleSwitchTest,
    ::testing::Values(ToggleCase{"SquareFromOffShowsDisplay", kOff, SwitchButton::Square, kSquare, true},
                      ToggleCase{"SquareWithDisplay", kView, SwitchButton::Square, kSquare, false},
                      ToggleCase{"SquareOff", kSquare, SwitchButton::Square, kView, false},
                      ToggleCase{"SquareEndsText", kText, SwitchButton::Square, kSquare, false},
                      ToggleCase{"TextFromOffShowsDisplay", kOff, SwitchButton::Text, kText, true},
                      ToggleCase{"TextWithDisplay", kView, SwitchButton::Text, kText, false},
                      ToggleCase{"TextOff", kText, SwitchButton::Text, kView, false},
                      ToggleCase{"TextEndsSquare", kSquare, SwitchButton::Text, kText, false},
                      ToggleCase{"DisplayOn", kOff, SwitchButton::View, kView, true},
                      ToggleCase{"DisplayOff", kView, SwitchButton::View, kOff, true},
                      ToggleCase{"DisplayOffEndsSquare", kSquare, SwitchButton::View, kOff, true},
                      ToggleCase{"DisplayOffEndsText", kText, SwitchButton::View, kOff, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
