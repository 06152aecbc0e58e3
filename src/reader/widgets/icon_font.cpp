/*
 * Registers the icon font at most once and keeps its id in fontId, where -1 means not registered.
 */
#include "widgets/icon_font.h"

#include <QCoreApplication>
#include <QFontDatabase>

namespace iconfont {

namespace {
int fontId = -1;
}

void registerFont() {
    // A failed addApplicationFont leaves -1, so a later call tries the file again.
    if (fontId >= 0)
        return;
    fontId = QFontDatabase::addApplicationFont(QCoreApplication::applicationDirPath() +
                                               QStringLiteral("/fontawesome-webfont.ttf"));
}

void removeFont() {
    if (fontId >= 0)
        QFontDatabase::removeApplicationFont(fontId);
    fontId = -1;
}

bool isRegistered() {
    return fontId >= 0;
}

} // namespace iconfont
