/*
 * Applies one click of a switch button to a copy of a tab's three switches, keeping the mode rules
 * by toggling the other switches recursively.
 */
#include "annotations/annotation_switches.h"

namespace annot {

namespace {

void toggle(AnnotationSwitches& s, SwitchButton button, bool& repaint) {
    switch (button) {
    case SwitchButton::Square:
        if (s.square) {
            s.square = false;
            return;
        }
        s.square = true;
        if (s.text)
            toggle(s, SwitchButton::Text, repaint);
        if (!s.view)
            toggle(s, SwitchButton::View, repaint);
        return;
    case SwitchButton::Text:
        if (s.text) {
            s.text = false;
            return;
        }
        s.text = true;
        if (!s.view)
            toggle(s, SwitchButton::View, repaint);
        if (s.square)
            toggle(s, SwitchButton::Square, repaint);
        return;
    case SwitchButton::View:
        repaint = true;
        if (s.view)
            s = AnnotationSwitches{};
        else
            s.view = true;
        return;
    }
}

} // namespace

ToggleResult toggleSwitch(AnnotationSwitches current, SwitchButton button) {
    // repaint starts false; only a View toggle, direct or nested, sets it.
    ToggleResult result{current, false};
    toggle(result.switches, button, result.repaint);
    return result;
}

} // namespace annot
