/*
 * Shows a one-line copy of full_ cut to the contents width, redone on each setFullText() and
 * resize, with the full text as the tooltip.
 */
#include "widgets/elided_label.h"

#include <QFontMetrics>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // With the zero-width size hints below, the ignored horizontal policy lets layouts shrink the
    // label to any width rather than grow it to fit the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    updateShown();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    return {0, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateShown();
}

void ElidedLabel::updateShown() {
    // Line breaks from the service would make a one-line bar taller.
    QString line = full_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    QLabel::setText(fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, contentsRect().width())));
}
