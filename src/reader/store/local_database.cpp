/*
 * Builds the per-device file path and opens that file with the schema made.
 */
#include "store/local_database.h"

#include "store/schema.h"

QString localDatabaseFile(const QString& dataFolder, const QString& deviceId) {
    return dataFolder + QLatin1Char('/') + deviceId;
}

Database openLocalDatabase(const QString& file) {
    Database db = Database::open(file);
    schema::create(db);
    return db;
}
