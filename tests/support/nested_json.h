#pragma once

#include <QString>

namespace testsupport {

// "[[[...]]]" with `levels` arrays, the shape of a hostile answer that nests without end.
inline QString nestedArrays(int levels) {
    return QString(levels, QLatin1Char('[')) + QString(levels, QLatin1Char(']'));
}

} // namespace testsupport
