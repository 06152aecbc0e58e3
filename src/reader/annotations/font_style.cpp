/*
 * Converts the four note font styles to and from a four-letter T/F text, and to and from a QFont's
 * own attributes.
 */
#include "annotations/font_style.h"

namespace annot {

namespace {
// Position i of the text stands for kOrder[i], in both directions.
constexpr FontStyle kOrder[] = {FontStyle::Bold, FontStyle::Italic, FontStyle::Underline,
                                FontStyle::StrikeOut};
}

QString FontStyleToText(FontStyles style) {
    QString text;
    for (FontStyle s : kOrder)
        text += style.testFlag(s) ? QLatin1Char('T') : QLatin1Char('F');
    return text;
}

FontStyles TextToFontStyle(const QString& text) {
    FontStyles style;
    // Letters after the fourth are ignored, and a short text leaves the rest off: "TF" gives bold
    // only.
    for (int i = 0; i < 4 && i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('T'))
            style |= kOrder[i];
    return style;
}

FontStyles styleOf(const QFont& font) {
    FontStyles style;
    style.setFlag(FontStyle::Bold, font.bold());
    style.setFlag(FontStyle::Italic, font.italic());
    style.setFlag(FontStyle::Underline, font.underline());
    style.setFlag(FontStyle::StrikeOut, font.strikeOut());
    return style;
}

// Every flag is set or cleared, so a style absent here is removed from the font.
void applyStyle(QFont& font, FontStyles style) {
    font.setBold(style.testFlag(FontStyle::Bold));
    font.setItalic(style.testFlag(FontStyle::Italic));
    font.setUnderline(style.testFlag(FontStyle::Underline));
    font.setStrikeOut(style.testFlag(FontStyle::StrikeOut));
}

} // namespace annot
