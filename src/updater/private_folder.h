#pragma once

#include <QString>

namespace updater {

// Creates a new folder "<parent>/selvor-updater-XXXXXX" that only this user can enter (0700).
// mkdtemp() makes a name no one else holds yet, so a folder or link planted beforehand is never
// used. The folder stays locked (flock) until the process ends, which tells later runs that it is
// in use. Returns the folder, or an empty text with *error set.
QString makePrivateFolder(const QString& parent, QString* error);

// Removes the folders that earlier runs of this user left under parent (a run killed outright, or
// one that ended after opening its installer): every "selvor-updater-*" folder this user owns and
// no live process holds locked, with the files in it. Links and other users' folders are left
// alone. Returns how many folders were removed.
int removeStaleFolders(const QString& parent);

} // namespace updater
