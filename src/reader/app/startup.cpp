/*
 * Fills the shared context step by step; the database step needs the folders and the device id
 * that the two earlier steps set.
 */
#include "app/startup.h"

#include "app/device_id.h"
#include "app/reader_context.h"
#include "store/schema.h"

#include <QFileInfo>

void makeFoldersStep(ReaderContext& ctx) {
    ctx.folders = makeFolders();
}

void deviceIdStep(ReaderContext& ctx) {
    ctx.DeviceId = readDeviceId();
}

void databaseStep(ReaderContext& ctx) {
    ctx.DatabaseFile = ctx.folders.DataFolder + QLatin1Char('/') + ctx.DeviceId;
    // Read before the open, so schema::create learns whether the file is new.
    const bool existed = QFileInfo::exists(ctx.DatabaseFile);
    ctx.UniCon = Database::open(ctx.DatabaseFile);
    schema::create(ctx.UniCon, !existed);
}
