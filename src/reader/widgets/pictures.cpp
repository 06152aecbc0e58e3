#include "widgets/pictures.h"

#include <QHash>

// The pictures live in a static library, whose resource initialiser the linker would drop
// unless something refers to it.
static void initPictureResources() {
    Q_INIT_RESOURCE(resources);
}

namespace pictures {

namespace {
QHash<QString, QPixmap>& store() {
    static QHash<QString, QPixmap> s;
    return s;
}
} // namespace

QStringList names() {
    QStringList out;
    for (const char* b :
         {"prev", "fullscreen", "close", "search", "square", "text", "view", "select", "hapus"})
        for (const char* state : {"0", "1"})
            out << QString::fromLatin1(b) + QString::fromLatin1(state);
    return out;
}

void load() {
    if (!store().isEmpty())
        return;
    initPictureResources();
    for (const QString& n : names())
        store().insert(n, QPixmap(QStringLiteral(":/toolbar/") + n));
}

QPixmap get(const QString& name) {
    load();
    return store().value(name.toLower());
}

} // namespace pictures
