#include "store/local_database.h"

#include "store/schema.h"

#include <QFileInfo>

QString localDatabaseFile(const QString& dataFolder, const QString& deviceId) {
    return dataFolder + QLatin1Char('/') + deviceId;
}

Database openLocalDatabase(const QString& file) {
    const bool existed = QFileInfo::exists(file);
    Database db = Database::open(file);
    schema::create(db, !existed);
    return db;
}
