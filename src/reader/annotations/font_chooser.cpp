/*
 * Shows a modal dialog that pairs Qt's font picker, embedded as a plain child widget without its
 * own buttons, with a combo box of colour swatches and one OK/Cancel row. The picker starts at the
 * note font's point size and the combo at its colour. On OK the chosen family, size, style and
 * colour are turned back into a NoteFont; on cancel nothing is returned.
 */
#include "annotations/font_chooser.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QPixmap>
#include <QVBoxLayout>

namespace annot {

namespace {

// The sixteen colours the desktop's font dialog has always offered, by their colour names.
constexpr TColor kDialogColors[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                    0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                    0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Each item shows a 16 by 12 swatch and the colour's name without its "cl" prefix ("clNavy" is
// listed as "Navy", an unnamed colour as its "$" text), and keeps the raw value as item data for
// findData and for the result.
void addColor(QComboBox* box, TColor color) {
    QPixmap swatch(16, 12);
    swatch.fill(toQColor(color));
    QString label = ColorToString(color);
    if (label.startsWith(QLatin1String("cl")))
        label = label.mid(2);
    box->addItem(QIcon(swatch), label, QVariant::fromValue(qint32(color)));
}

} // namespace

std::optional<NoteFont> QtFontChooser::choose(const NoteFont& initial, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(initial.toQFont(), &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    fonts->setCurrentFont([&] {
        QFont f = initial.toQFont();
        // toQFont sizes by pixels, so the picker is given the point size instead: the default
        // height 11 gives 8 points.
        f.setPointSize(qMax(1, initial.size()));
        return f;
    }());
    layout->addWidget(fonts);

    auto* colorRow = new QFormLayout;
    auto* colors = new QComboBox(&dialog);
    colors->setObjectName(QStringLiteral("fontColor"));
    bool listed = false;
    for (TColor c : kDialogColors) {
        addColor(colors, c);
        listed = listed || c == initial.color;
    }
    // A colour outside the sixteen is appended, so findData below finds the initial colour and an
    // OK without a change keeps it.
    if (!listed)
        addColor(colors, initial.color);
    colors->setCurrentIndex(colors->findData(QVariant::fromValue(qint32(initial.color))));
    colorRow->addRow(QStringLiteral("Color:"), colors);
    layout->addLayout(colorRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = fonts->currentFont();
    NoteFont result;
    result.name = chosen.family();
    // The rounded point size goes back to a pixel height, so 8 points gives 11 pixels; a size that
    // rounds below 1 is stored as 1 point.
    result.height = NoteFont::heightForSize(qMax(1, qRound(chosen.pointSizeF())));
    result.style = styleOf(chosen);
    result.color = TColor(colors->currentData().toInt());
    return result;
}

} // namespace annot
