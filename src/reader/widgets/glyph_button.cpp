/*
 * Builds a borderless, auto-raised tool button that shows one icon-font glyph at 20 pixels in a
 * fixed 32 by 29 box, coloured by its own style sheet.
 */
#include "widgets/glyph_button.h"

#include "widgets/icon_font.h"

#include <QFont>
#include <QToolButton>

namespace widgets {

QToolButton* glyphButton(const QString& name, char16_t glyph, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(32, 29);
    b->setText(QString(QChar(glyph)));
    QFont f(iconfont::kFamily);
    f.setPixelSize(20);
    b->setFont(f);
    // The yellow is the hover pictures' own (tools/draw_icons).
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; }"
                                    "QToolButton:hover { color: #ffd43b; }"
                                    "QToolButton:pressed { color: #e6b800; }"));
    // With no focus policy, a click leaves the keyboard focus with the widget that had it.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace widgets
