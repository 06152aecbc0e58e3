// Draws the toolbar pictures and the logo of the reader into resources/ (run by hand when they change:
// build/bin/draw_icons resources/icons). Each picture comes as "0", a light symbol for the bars (black
// title bar, #666666 tool bar), and "1", the same symbol in yellow for the hover and the switched-on
// state; both on a transparent ground, so the bar's own colour shows around the symbol.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

const QColor kNormal(0xf2, 0xf2, 0xf2);
// The hover and switched-on colour: a warm yellow that stands out 4:1 on the grey tool bar.
const QColor kActive(0xff, 0xd4, 0x3b);

void save(const QString& dir, const QString& name, int size,
          const std::function<void(QPainter&, QColor)>& draw) {
    for (int state = 0; state < 2; ++state) {
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        draw(p, state ? kActive : kNormal);
        p.end();
        img.save(dir + QStringLiteral("/%1%2.png").arg(name).arg(state));
    }
}

QPen pen(QColor c, qreal w = 2.6) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/icons");
    QDir().mkpath(dir);
    const int s = 32;
    save(dir, QStringLiteral("prev"), s, [](QPainter& p, QColor c) {
        p.setPen(pen(c, 3));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        p.drawPolyline(QPolygonF({QPointF(15, 8), QPointF(7, 16), QPointF(15, 24)}));
    });
    save(dir, QStringLiteral("fullscreen"), s, [](QPainter& p, QColor c) {
        p.setPen(pen(c));
        p.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(5, 5), QPointF(12, 5)}));
        p.drawPolyline(QPolygonF({QPointF(20, 5), QPointF(27, 5), QPointF(27, 12)}));
        p.drawPolyline(QPolygonF({QPointF(27, 20), QPointF(27, 27), QPointF(20, 27)}));
        p.drawPolyline(QPolygonF({QPointF(12, 27), QPointF(5, 27), QPointF(5, 20)}));
    });
    save(dir, QStringLiteral("close"), s, [](QPainter& p, QColor c) {
        p.setPen(pen(c, 2.2));
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setPen(pen(c, 3));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
    });
    save(dir, QStringLiteral("search"), s, [](QPainter& p, QColor c) {
        p.setPen(pen(c, 3));
        p.drawEllipse(QPointF(13, 13), 7.5, 7.5);
        p.drawLine(QPointF(19, 19), QPointF(27, 27));
    });
    save(dir, QStringLiteral("square"), s, [](QPainter& p, QColor c) {
        p.setPen(QPen(c, 2.4, Qt::DashLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(5, 8, 22, 16));
        p.fillRect(QRectF(9, 13, 14, 6), QColor(c.red(), c.green(), c.blue(), 140));
    });
    save(dir, QStringLiteral("text"), s, [](QPainter& p, QColor c) {
        p.setPen(pen(c, 2.2));
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setPen(pen(c, 3));
        p.drawLine(QPointF(10, 10), QPointF(22, 10));
        p.drawLine(QPointF(16, 10), QPointF(16, 23));
    });
    save(dir, QStringLiteral("view"), s, [](QPainter& p, QColor c) {
        p.setPen(pen(c, 2.4));
        QPainterPath eye;
        eye.moveTo(3, 16);
        eye.quadTo(16, 3, 29, 16);
        eye.quadTo(16, 29, 3, 16);
        p.drawPath(eye);
        p.setBrush(c);
        p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    });
    save(dir, QStringLiteral("select"), s, [](QPainter& p, QColor c) {
        p.setPen(pen(c, 2.6));
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(11, 6), QPointF(21, 6));
        p.drawLine(QPointF(11, 26), QPointF(21, 26));
        p.setPen(pen(c, 1.6));
        p.drawLine(QPointF(4, 12), QPointF(10, 12));
        p.drawLine(QPointF(4, 20), QPointF(10, 20));
        p.drawLine(QPointF(22, 16), QPointF(28, 16));
    });
    // The bin: the reader looks it up as "hapus0"/"hapus1", the aliases resources.qrc gives these files.
    save(dir, QStringLiteral("delete"), s, [](QPainter& p, QColor c) {
        p.setPen(pen(c, 2.4));
        p.drawLine(QPointF(6, 9), QPointF(26, 9));
        p.drawLine(QPointF(13, 9), QPointF(13, 5));
        p.drawLine(QPointF(13, 5), QPointF(19, 5));
        p.drawLine(QPointF(19, 5), QPointF(19, 9));
        p.drawPolyline(QPolygonF({QPointF(8, 9), QPointF(10, 27), QPointF(22, 27), QPointF(24, 9)}));
        p.drawLine(QPointF(13.5, 13), QPointF(14, 23));
        p.drawLine(QPointF(18.5, 13), QPointF(18, 23));
    });

    // The logo of the splash and the download window: an open book in a circle.
    QImage logo(350, 350, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawEllipse(QRectF(25, 25, 300, 300));
    p.setBrush(Qt::white);
    QPainterPath left, right;
    left.moveTo(175, 120);
    left.cubicTo(140, 100, 110, 100, 85, 110);
    left.lineTo(85, 235);
    left.cubicTo(110, 225, 140, 225, 175, 245);
    left.closeSubpath();
    right.moveTo(175, 120);
    right.cubicTo(210, 100, 240, 100, 265, 110);
    right.lineTo(265, 235);
    right.cubicTo(240, 225, 210, 225, 175, 245);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 3));
    p.drawLine(QPointF(175, 122), QPointF(175, 243));
    p.end();
    logo.save(dir + QStringLiteral("/../logo.png"));
    return 0;
}
