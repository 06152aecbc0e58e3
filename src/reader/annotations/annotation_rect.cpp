#include "annotations/annotation_rect.h"

#include <cmath>
#include <limits>

namespace annot {

namespace {

// Nearest integer, halves to the even one (the FPU's default rounding).
// Nearest integer, halves to the even one. Adding and taking away 2^63 leaves a 64-bit
// significand no fraction bits, so the hardware rounds to nearest-even right there; glibc's
// nearbyintl does the same but saves and restores the whole FPU state on every call.
long double roundHalfEven(long double v) {
    constexpr long double kShift = 0x1p63L;
    if (!(v < kShift && v > -kShift))
        return v; // already whole (or not a number)
    volatile long double shifted = v >= 0 ? v + kShift : v - kShift;
    return v >= 0 ? shifted - kShift : shifted + kShift;
}

// A box absurdly far outside a tiny page is held at the ends of the integer range instead of
// overflowing.
qint32 roundEven(long double v) {
    const long double r = roundHalfEven(v);
    if (!(r >= -2147483648.0L))
        return std::numeric_limits<qint32>::min();
    if (r > 2147483647.0L)
        return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(r);
}

// The difference is divided by (extent / 100), in that order, each step in extended precision.
qint32 percentOf(qint32 value, qint32 origin, qint64 extent) {
    const long double unit = static_cast<long double>(extent) / 100.0L;
    const long double diff = static_cast<long double>(qint64(value) - origin);
    return roundEven(diff / unit);
}

qint32 pixelsOf(qint32 origin, qint64 extent, qint32 percent) {
    const long double unit = static_cast<long double>(extent) / 100.0L;
    return roundEven(static_cast<long double>(origin) +
                     roundHalfEven(unit * static_cast<long double>(percent)));
}

} // namespace

AnnRect MapAnnotationRect(AnnRect a, AnnRect b, AnnRect c) {
    const qint64 wA = a.width(), hA = a.height(), wB = b.width(), hB = b.height();
    const qint32 pLeft = percentOf(c.left, a.left, wA);
    const qint32 pRight = percentOf(c.right, a.left, wA);
    const qint32 pTop = percentOf(c.top, a.top, hA);
    const qint32 pBottom = percentOf(c.bottom, a.top, hA);
    return {pixelsOf(b.left, wB, pLeft), pixelsOf(b.top, hB, pTop), pixelsOf(b.left, wB, pRight),
            pixelsOf(b.top, hB, pBottom)};
}

} // namespace annot
