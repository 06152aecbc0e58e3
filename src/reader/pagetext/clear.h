#pragma once

#include <QString>
#include <QStringList>

// The `clear` mode: renders each page asked for small with Qt Pdf and reads its words with poppler,
// the two libraries the page view uses, in the order given, and answers "open N" once the book is
// open and then "ok P" for each page as it passes. A page that makes a library loop, blow up or
// crash stops the answers there; the reader, which bounds the time of each answer, kills this
// process then and never asks its own libraries for that page.
int clearPages(const QString& path, const QStringList& pages);
