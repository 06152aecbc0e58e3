#pragma once

struct ReaderContext;

// The start-up steps after the update check, in order: folders, device id, database.
// The database step throws DbError when the file can't be opened or the tables made.
void makeFoldersStep(ReaderContext& ctx);
void deviceIdStep(ReaderContext& ctx);
void databaseStep(ReaderContext& ctx);
