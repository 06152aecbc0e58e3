#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace widgets {

// A tool-bar button showing one glyph of the icon font (the page buttons): white on the bar and
// yellow under the mouse, like the pictures of the other buttons, with no panel of its own so the
// bar's colour stays around the glyph. The platform style's hover panel would put the white glyph
// on a light square, where it disappears.
QToolButton* glyphButton(const QString& name, char16_t glyph, QWidget* parent);

} // namespace widgets
