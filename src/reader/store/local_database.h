#pragma once

#include "store/database.h"

#include <QString>

// The reader's database file: one per device, named by the device id, in the data folder.
QString localDatabaseFile(const QString& dataFolder, const QString& deviceId);

// Opens the file (creating it when missing) with its tables made; throws DbError.
Database openLocalDatabase(const QString& file);
