/*
 * Steps the dots phase: tags 0 to 3 give one to four dots; any other tag gives five and resets to
 * 0.
 */
#include "portal/loading_dots.h"

namespace portal {

QString nextLoadingDots(int& tag) {
    const int dots = (tag >= 0 && tag <= 3) ? tag + 1 : 5;
    tag = dots == 5 ? 0 : tag + 1;
    return QStringLiteral(". ").repeated(dots);
}

} // namespace portal
