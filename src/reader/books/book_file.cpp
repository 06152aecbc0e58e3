#include "books/book_file.h"

#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QPdfDocument>

bool isReadableBook(const QString& path) {
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(path);
    if (error != QPdfDocument::Error::None) {
        qCWarning(lcBooks) << "book file" << path << "cannot be opened by the PDF library, error"
                           << int(error);
        return false;
    }
    if (document.pageCount() < 1) {
        qCWarning(lcBooks) << "book file" << path << "has no page";
        return false;
    }
    return true;
}

int removeStrayPartFiles(const QString& contentFolder) {
    int removed = 0;
    // Links are listed too (and removed, not followed): a part file is never a link of ours.
    const QFileInfoList parts =
        QDir(contentFolder)
            .entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QFileInfo& part : parts) {
        if (QFile::remove(part.absoluteFilePath()))
            ++removed;
        else
            qCWarning(lcBooks) << "cannot remove the stray part file" << part.absoluteFilePath();
    }
    return removed;
}
