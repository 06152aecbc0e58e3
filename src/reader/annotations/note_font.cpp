/*
 * Rounds between points and pixel heights for NoteFont and builds its pixel-sized QFont. It also
 * keeps a view's canvas font as a dynamic property of the view object and reads it back with a
 * fallback.
 */
#include "annotations/note_font.h"

#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
#include <cstdlib>

namespace annot {

namespace {
const char* const kCanvasFontProperty = "annotCanvasFont";
}

int NoteFont::mulDiv(int a, int b, int c) {
    const qint64 n = qint64(a) * b;
    // Rounds |n| / c half up, then restores the sign: 11 * 72 is 792, and (1584 + 96) / 192 gives
    // 8.
    const qint64 q = (std::llabs(n) * 2 + c) / (2 * qint64(c));
    return int(n < 0 ? -q : q);
}

QFont NoteFont::toQFont() const {
    QFont f(name);
    // A height below 1 still gives a 1-pixel font.
    f.setPixelSize(qMax(1, height));
    applyStyle(f, style);
    return f;
}

CanvasFont canvasFont(const QObject* view) {
    const QVariant v = view ? view->property(kCanvasFontProperty) : QVariant();
    if (v.canConvert<CanvasFont>())
        return v.value<CanvasFont>();
    // Until a font is chosen or a note painted, the view's own font in the window-text colour.
    const QVariant own = view ? view->property("font") : QVariant();
    return {own.canConvert<QFont>() ? own.value<QFont>() : QGuiApplication::font(),
            toQColor(colors::clWindowText)};
}

void setCanvasFont(QObject* view, const CanvasFont& font) {
    if (view)
        view->setProperty(kCanvasFontProperty, QVariant::fromValue(font));
}

} // namespace annot
