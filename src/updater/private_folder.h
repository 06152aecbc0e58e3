#pragma once

#include <QString>

namespace updater {

// Creates a new folder "<parent>/selvor-updater-XXXXXX" that only this user can enter (0700).
// mkdtemp() makes a name no one else holds yet, so a folder or link planted beforehand is never
// used. Returns the folder, or an empty text with *error set.
QString makePrivateFolder(const QString& parent, QString* error);

} // namespace updater
