#pragma once

#include "annotations/colour_text.h"
#include "annotations/font_style.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

namespace annot {

// A note's font as the note window keeps it: the character height in pixels at 96 pixels per
// inch, as the stored size in points is derived from it.
struct NoteFont {
    QString name = QStringLiteral("Tahoma");
    int height = 11;
    TColor color = colors::clWindowText;
    FontStyles style;

    bool operator==(const NoteFont&) const = default;

    // Points, rounded as the class library does (8.25 gives 8).
    int size() const { return mulDiv(height, 72, 96); }
    static int heightForSize(int points) { return mulDiv(points, 96, 72); }
    QFont toQFont() const;

    // a * b / c rounded half away from zero.
    static int mulDiv(int a, int b, int c);
};

// The font a page view's annotations are measured and drawn with outside the view's own paint:
// it is the one last chosen in the note window or last used for a painted note, and lives with
// the view.
struct CanvasFont {
    QFont font;
    QColor color;
};
CanvasFont canvasFont(const QObject* view);
void setCanvasFont(QObject* view, const CanvasFont& font);

} // namespace annot

Q_DECLARE_METATYPE(annot::CanvasFont)
