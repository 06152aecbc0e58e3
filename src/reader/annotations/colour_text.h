#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace annot {

// A colour as the notes' rows and the service keep it: a 32-bit value whose low byte is red, the
// second green and the third blue; a high byte of FF marks a system colour (the low byte is then
// the index of a desktop colour such as the window text).
using TColor = qint32;

namespace colors {
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
} // namespace colors

// The colour's name when it has one ("clRed", "clWindowText"), else "$" and its value as eight
// upper-case hexadecimal digits ("$00B3F4F7").
QString ColorToString(TColor color);
// A colour name (any letter case) or an integer text: decimal, or hexadecimal after "$", "0x" or
// "x", with an optional sign and leading blanks. Nothing when the text is neither.
std::optional<TColor> StringToColor(const QString& text);

// The colour to draw with: system colours are taken from the application's palette.
QColor toQColor(TColor color);
// Plain red, green and blue of a chosen colour.
TColor fromQColor(const QColor& color);

} // namespace annot
