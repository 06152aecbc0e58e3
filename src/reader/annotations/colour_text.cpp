#include "annotations/colour_text.h"

#include <QGuiApplication>
#include <QPalette>
#include <iterator>

namespace annot {

namespace {

struct NamedColor {
    TColor value;
    const char* name;
};

constexpr TColor sys(int index) {
    return colors::clSystemColor | index;
}

// The class library's table of colour names, in its order: the first name of a value wins when a
// colour is written, and any of them is read.
constexpr NamedColor kColorNames[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {sys(10), "clActiveBorder"},
    {sys(2), "clActiveCaption"},
    {sys(12), "clAppWorkSpace"},
    {sys(1), "clBackground"},
    {sys(15), "clBtnFace"},
    {sys(20), "clBtnHighlight"},
    {sys(16), "clBtnShadow"},
    {sys(18), "clBtnText"},
    {sys(9), "clCaptionText"},
    {0x20000000, "clDefault"},
    {sys(27), "clGradientActiveCaption"},
    {sys(28), "clGradientInactiveCaption"},
    {sys(17), "clGrayText"},
    {sys(13), "clHighlight"},
    {sys(14), "clHighlightText"},
    {sys(26), "clHotLight"},
    {sys(11), "clInactiveBorder"},
    {sys(3), "clInactiveCaption"},
    {sys(19), "clInactiveCaptionText"},
    {sys(24), "clInfoBk"},
    {sys(23), "clInfoText"},
    {sys(4), "clMenu"},
    {sys(30), "clMenuBar"},
    {sys(29), "clMenuHighlight"},
    {sys(7), "clMenuText"},
    {0x1FFFFFFF, "clNone"},
    {sys(0), "clScrollBar"},
    {sys(21), "cl3DDkShadow"},
    {sys(22), "cl3DLight"},
    {sys(5), "clWindow"},
    {sys(6), "clWindowFrame"},
    {sys(8), "clWindowText"},
};

bool isBlank(QChar c) {
    return c == QLatin1Char(' ');
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The class library's integer reading: hexadecimal may use all 32 bits (read as two's
// complement), decimal must fit a signed 32-bit integer; nothing may follow the digits.
std::optional<TColor> parseInteger(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < s.size() &&
        (s.at(i) == QLatin1Char('$') || s.at(i) == QLatin1Char('x') || s.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s.at(i) == QLatin1Char('0') &&
               (s.at(i + 1) == QLatin1Char('x') || s.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= s.size())
        return std::nullopt;
    quint64 value = 0;
    for (; i < s.size(); ++i) {
        const int d = hex ? hexDigit(s.at(i))
                          : (s.at(i).isDigit() && s.at(i).unicode() < 128 ? s.at(i).unicode() - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + quint64(d);
        if (value > (hex ? 0xFFFFFFFFull : 0x80000000ull))
            return std::nullopt;
    }
    if (!hex && !negative && value > 0x7FFFFFFFull)
        return std::nullopt;
    const quint32 bits = negative ? quint32(0u - quint32(value)) : quint32(value);
    return TColor(bits);
}

// A desktop colour: the palette's colour for a role where the palette has one, else a common
// default.
struct SystemColor {
    int role; // a QPalette::ColorRole, or -1 for the fixed colour
    QRgb fixed;
    QPalette::ColorGroup group;
};

constexpr SystemColor palette(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
    return {int(role), 0, group};
}

constexpr SystemColor fixed(int r, int g, int b) {
    return {-1, qRgb(r, g, b), QPalette::Active};
}

// Indexed by the desktop colour's number.
constexpr SystemColor kSystemColors[] = {
    palette(QPalette::Button),                   // 0 scroll bar
    fixed(0, 0, 0),                              // 1 background
    palette(QPalette::Highlight),                // 2 active caption
    fixed(0xBF, 0xCD, 0xDB),                     // 3 inactive caption
    palette(QPalette::Window),                   // 4 menu
    palette(QPalette::Base),                     // 5 window
    fixed(0x64, 0x64, 0x64),                     // 6 window frame
    palette(QPalette::WindowText),               // 7 menu text
    palette(QPalette::Text),                     // 8 window text
    palette(QPalette::HighlightedText),          // 9 caption text
    fixed(0xB4, 0xB4, 0xB4),                     // 10 active border
    fixed(0xF4, 0xF7, 0xFC),                     // 11 inactive border
    palette(QPalette::Dark),                     // 12 application work space
    palette(QPalette::Highlight),                // 13 highlight
    palette(QPalette::HighlightedText),          // 14 highlight text
    palette(QPalette::Button),                   // 15 button face
    palette(QPalette::Dark),                     // 16 button shadow
    palette(QPalette::Text, QPalette::Disabled), // 17 grey text
    palette(QPalette::ButtonText),               // 18 button text
    fixed(0, 0, 0),                              // 19 inactive caption text
    palette(QPalette::Light),                    // 20 button highlight
    palette(QPalette::Shadow),                   // 21 3D dark shadow
    palette(QPalette::Midlight),                 // 22 3D light
    palette(QPalette::ToolTipText),              // 23 info text
    palette(QPalette::ToolTipBase),              // 24 info background
    fixed(0, 0, 0),                              // 25 unused
    palette(QPalette::Link),                     // 26 hot light
    fixed(0xB9, 0xD1, 0xEA),                     // 27 gradient active caption
    fixed(0xD7, 0xE4, 0xF2),                     // 28 gradient inactive caption
    palette(QPalette::Highlight),                // 29 menu highlight
    palette(QPalette::Window),                   // 30 menu bar
};

QRgb systemColor(int index) {
    if (index < 0 || index >= int(std::size(kSystemColors)))
        return qRgb(0, 0, 0);
    const SystemColor& c = kSystemColors[index];
    if (c.role < 0)
        return c.fixed;
    return QGuiApplication::palette().color(c.group, QPalette::ColorRole(c.role)).rgb();
}

} // namespace

QString ColorToString(TColor color) {
    for (const NamedColor& c : kColorNames)
        if (c.value == color)
            return QString::fromLatin1(c.name);
    return QLatin1Char('$') + QStringLiteral("%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<TColor> StringToColor(const QString& text) {
    for (const NamedColor& c : kColorNames)
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    return parseInteger(text);
}

QColor toQColor(TColor color) {
    const quint32 bits = quint32(color);
    if ((bits & 0xFF000000u) == 0xFF000000u)
        return QColor::fromRgb(systemColor(int(bits & 0xFFu)));
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

TColor fromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return TColor(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

} // namespace annot
