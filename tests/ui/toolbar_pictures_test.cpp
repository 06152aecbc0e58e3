// The tool bars' pictures and glyph buttons as the user sees them on the bars' own colours: the
// hover look must stay visible and differ from the plain one.
#include "widgets/glyph_button.h"
#include "widgets/pictures.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The title bar and the tool bar of the reader area.
const QColor kBars[] = {QColor(Qt::black), QColor(0x66, 0x66, 0x66)};
const QColor kHover(0xff, 0xd4, 0x3b); // the hover pictures' yellow

double luminance(QColor c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int distance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QImage onBar(const QPixmap& picture, QColor bar) {
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(bar);
    QPainter p(&out);
    p.drawPixmap(0, 0, picture);
    return out;
}

void saveArtifact(const QImage& image, const QString& name) {
    if (const QByteArray dir = qgetenv("MV_ARTIFACTS_DIR"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QString::fromLocal8Bit(dir) + u'/' + name);
    }
}

class HoverPicture : public ::testing::TestWithParam<const char*> {};

// Each "1" picture is the hover (and switched-on) look of its "0" picture: a symbol on the bar's own
// colour, never a filled square, standing out from both bars and visibly unlike the plain symbol.
TEST_P(HoverPicture, StaysVisibleOnBothBarsAndDiffersFromThePlainOne) {
    const QString base = QString::fromLatin1(GetParam());
    const QImage plain = pictures::get(base + u'0').toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage hover = pictures::get(base + u'1').toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(hover.isNull());
    ASSERT_EQ(plain.size(), hover.size());

    int ground = 0;
    int symbol = 0;
    for (int y = 0; y < hover.height(); ++y)
        for (int x = 0; x < hover.width(); ++x) {
            const int alpha = qAlpha(hover.pixel(x, y));
            ground += alpha == 0;
            symbol += alpha >= 192;
        }
    const int all = hover.width() * hover.height();
    // The bar shows around the symbol.
    EXPECT_GT(ground, all * 4 / 10) << "transparent pixels: " << ground << " of " << all;
    EXPECT_GT(symbol, all / 20) << "symbol pixels: " << symbol << " of " << all;

    for (const QColor& bar : kBars) {
        const QImage plainOnBar = onBar(pictures::get(base + u'0'), bar);
        const QImage hoverOnBar = onBar(pictures::get(base + u'1'), bar);
        saveArtifact(hoverOnBar.scaled(96, 96),
                     QStringLiteral("%1-hover-on-%2.png").arg(base, bar.name().mid(1)));
        // The symbol's own colour (its opaque pixels; the smoothed edges blend into the bar) stands out
        // from the bar, and the hover changes nearly every pixel of the symbol.
        double weakest = 21;
        int inked = 0;
        int changed = 0;
        for (int y = 0; y < hover.height(); ++y)
            for (int x = 0; x < hover.width(); ++x) {
                const bool hoverInk = qAlpha(hover.pixel(x, y)) >= 250;
                if (hoverInk)
                    weakest = std::min(weakest, contrast(QColor::fromRgb(hoverOnBar.pixel(x, y)), bar));
                if (!hoverInk && qAlpha(plain.pixel(x, y)) < 250)
                    continue;
                ++inked;
                changed += distance(QColor::fromRgb(hoverOnBar.pixel(x, y)),
                                    QColor::fromRgb(plainOnBar.pixel(x, y))) >= 48;
            }
        EXPECT_GE(weakest, 3.5) << "on " << bar.name().toStdString();
        EXPECT_GE(changed, inked * 9 / 10) << "on " << bar.name().toStdString() << ": " << changed << " of "
                                           << inked << " symbol pixels change on hover";
    }
}

INSTANTIATE_TEST_SUITE_P(Toolbar, HoverPicture,
                         ::testing::Values("prev", "fullscreen", "close", "search", "square", "text", "view",
                                           "select", "hapus"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ToolbarPictures, TheDeletePictureAnswersToItsOldName) {
    EXPECT_FALSE(pictures::get(QStringLiteral("HAPUS0")).isNull());
    EXPECT_FALSE(pictures::get(QStringLiteral("hapus1")).isNull());
}

struct GlyphLook {
    int panel = 0;  // pixels of the button's edge that are not the bar's colour
    int white = 0;  // glyph pixels near white
    int yellow = 0; // glyph pixels near the hover yellow
};

GlyphLook look(const QImage& button, QColor bar) {
    GlyphLook l;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x) {
            const QColor c = QColor::fromRgb(button.pixel(x, y));
            const bool edge = x < 3 || y < 3 || x >= button.width() - 3 || y >= button.height() - 3;
            if (edge)
                l.panel += distance(c, bar) > 8;
            l.white += distance(c, Qt::white) <= 24;
            l.yellow += distance(c, kHover) <= 24;
        }
    return l;
}

// The page buttons show a glyph of the icon font; under the mouse the glyph turns yellow on the bar's
// own colour instead of sitting on a light panel.
TEST(GlyphButton, HoverTurnsTheGlyphYellowOnTheBarsOwnColour) {
    ASSERT_GE(QFontDatabase::addApplicationFont(
                  QStringLiteral("/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf")),
              0);
    const QColor bar(0x66, 0x66, 0x66);
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, bar);
    panel.setPalette(pal);
    panel.resize(200, 41);
    QToolButton* next = widgets::glyphButton(QStringLiteral("btnNextPage"), u'\uF054', &panel);
    next->move(40, 6);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(next->objectName(), QStringLiteral("btnNextPage"));

    // The mouse arrives through the window system, as the user's does.
    QTest::mouseMove(panel.windowHandle(), QPoint(5, 5));
    QTest::qWait(50);
    const QImage plain = panel.grab(next->geometry()).toImage();
    QTest::mouseMove(panel.windowHandle(), next->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->underMouse(); }, 5000));
    QTest::qWait(50);
    const QImage hover = panel.grab(next->geometry()).toImage();
    saveArtifact(plain.scaled(plain.size() * 3), QStringLiteral("glyph-plain.png"));
    saveArtifact(hover.scaled(hover.size() * 3), QStringLiteral("glyph-hover.png"));

    const GlyphLook p = look(plain, bar);
    const GlyphLook h = look(hover, bar);
    EXPECT_EQ(p.panel, 0);
    EXPECT_EQ(h.panel, 0) << "the hover draws a panel around the glyph";
    EXPECT_GT(p.white, 20);
    EXPECT_EQ(p.yellow, 0);
    EXPECT_GT(h.yellow, 20);
    EXPECT_EQ(h.white, 0);
}

} // namespace
