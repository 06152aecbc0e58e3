#pragma once

#include <QFlags>
#include <QFont>
#include <QString>

namespace annot {

enum class FontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
Q_DECLARE_FLAGS(FontStyles, FontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontStyles)

// Four letters, bold, italic, underline, strike-out in that order: "T" present, "F" absent.
QString FontStyleToText(FontStyles style);
// Only an upper-case "T" counts; anything else, a missing letter included, means absent.
FontStyles TextToFontStyle(const QString& text);

FontStyles styleOf(const QFont& font);
void applyStyle(QFont& font, FontStyles style);

} // namespace annot
