#pragma once

namespace annot {

// The three annotation switches of a tab: display, rectangle mode and text-note mode.
struct AnnotationSwitches {
    bool view = false;
    bool square = false;
    bool text = false;
    bool operator==(const AnnotationSwitches&) const = default;
};

enum class SwitchButton { Square, Text, View };

struct ToggleResult {
    AnnotationSwitches switches;
    // The display changed, so the page must be painted again (with or without annotations).
    bool repaint = false;
};

// One click on a switch button. The rules kept: at most one mode is on, a mode is on only while
// the display is on, and switching the display off ends both modes.
ToggleResult toggleSwitch(AnnotationSwitches current, SwitchButton button);

} // namespace annot
