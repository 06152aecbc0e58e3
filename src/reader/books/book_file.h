#pragma once

#include <QString>

// True when the PDF library opens the file and finds at least one page. Looking at the file's
// first and last bytes is not enough: a linearized PDF cut just after its first end marker looks
// whole and still fails to open.
bool isReadableBook(const QString& path);

// Removes the ".part" files a killed download left in the content folder; they never hold a whole
// book. Returns how many were removed; a file that can't be removed is logged and left.
int removeStrayPartFiles(const QString& contentFolder);
