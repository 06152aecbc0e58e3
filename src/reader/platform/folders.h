#pragma once

#include <QString>

// Where the reader keeps its files, under the user's application-data folder.
struct Folders {
    QString BaseFolder;    // <data>/miravesta
    QString RootFolder;    // BaseFolder/MIRAVESTA
    QString DataFolder;    // RootFolder/Data: the database file
    QString ContentFolder; // RootFolder/Content: the downloaded books
};

// The user's application-data folder (XDG data home), or empty text when it can't be had.
QString GetAppDataFolder();

// Computes the four folders and makes the missing ones, owner-only, since they hold the user's
// annotations and books. A folder that can't be made is not reported here.
Folders makeFolders();
