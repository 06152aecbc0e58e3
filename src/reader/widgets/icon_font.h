#pragma once

#include <QString>

// The icon font of the page buttons, read from beside the program for the life of the process.
namespace iconfont {

inline const QString kFamily = QStringLiteral("FontAwesome");

// Registers "fontawesome-webfont.ttf" from the program's folder; a missing file leaves the page
// buttons without glyphs and is not reported.
void registerFont();
void removeFont();
bool isRegistered();

} // namespace iconfont
