#pragma once

#include <QPixmap>
#include <QString>

// The 18 toolbar pictures, loaded once per process and asked for by their lower-case names
// ("prev0", "prev1", ... "hapus1").
namespace pictures {

void load();
QPixmap get(const QString& name);
QStringList names();

} // namespace pictures
