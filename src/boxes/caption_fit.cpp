#include "boxes/caption_fit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>

namespace boxes {

namespace {

// Title bars draw their caption in bold, in a font of about the size of the desktop's own; the
// larger of the two fonts Qt knows for it is taken, so a caption never comes out cut.
int captionWidth(const QString& caption) {
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    QFont normal = QApplication::font();
    title.setBold(true);
    normal.setBold(true);
    const QFontMetrics a(title), b(normal);
    return qMax(a.horizontalAdvance(caption), b.horizontalAdvance(caption)) +
           2 * qMax(a.height(), b.height());
}

// The icon and the three buttons (minimise, maximise, close) a title bar may hold beside the
// caption, each about as wide as the bar is high, with the bar's borders.
int titleBarRoom() {
    const QFontMetrics fm(QApplication::font());
    const int bar = fm.height() + 10;
    return 4 * bar + 2 * 8;
}

} // namespace

void fitCaption(QMessageBox& box) {
    int wanted = captionWidth(box.windowTitle()) + titleBarRoom();
    if (const QScreen* screen = box.screen())
        wanted = qMin(wanted, screen->availableGeometry().width() - 40);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins m = grid->contentsMargins();
    // The box takes the width its layout needs as its fixed width; a spacer as wide as the
    // caption needs makes that width enough for the title bar too.
    grid->addItem(
        new QSpacerItem(qMax(0, wanted - m.left() - m.right()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
        grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace boxes
