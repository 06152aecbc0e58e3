#pragma once

#include "store/database.h"

#include <QStringList>

// The names of a database's tables, sorted.
inline QStringList tableNames(Database& db) {
    QStringList out;
    Statement q =
        db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (q.step())
        out << q.text(0);
    return out;
}
